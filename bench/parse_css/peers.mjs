// Times the peer parsers on each file given, parsing only (the process start and the
// file read are outside the timing). Prints "<peer>\t<file>\t<ms per parse>" lines.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(process.env.ZV_PEERS_DIR + '/package.json');
const peers = [];
try {
    const csstree = require('css-tree');
    peers.push(['css-tree', (text) => csstree.parse(text, { positions: false })]);
} catch (e) { console.error('css-tree not installed'); }
try {
    const { transform } = require('lightningcss');
    // Its JavaScript entry always prints the sheet again; that time is counted with the parse.
    peers.push(['lightningcss', (text, buffer) =>
        transform({ filename: 'x.css', code: buffer, minify: false, errorRecovery: true })]);
} catch (e) { console.error('lightningcss not installed'); }

function time(fn, text, buffer) {
    for (let i = 0; i < 3; ++i) fn(text, buffer);
    let runs = 0;
    const start = process.hrtime.bigint();
    let elapsed = 0n;
    do {
        fn(text, buffer);
        ++runs;
        elapsed = process.hrtime.bigint() - start;
    } while (elapsed < 500_000_000n);
    return Number(elapsed) / 1e6 / runs;
}

for (const file of process.argv.slice(2)) {
    const buffer = readFileSync(file);
    const text = buffer.toString('utf8');
    for (const [name, fn] of peers) {
        let ms = -1;
        try { ms = time(fn, text, buffer); } catch (e) { console.error(`${name} failed on ${file}: ${e.message}`); }
        console.log(`${name}\t${file}\t${ms}`);
    }
}
