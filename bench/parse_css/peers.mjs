// Times the peer parsers on each file given, parsing only: the process start, the file read
// and the work a parse does not need are outside the timing. Prints
// "<peer>\t<file>\t<ms per parse>" lines.
//
// css-tree: parse() without positions, which builds its whole tree and nothing else.
// lightningcss: its JavaScript entry, transform(), always optimises the parsed sheet, prints
// it again and hands the printed text back to JavaScript, which costs many times the parse.
// A visitor that throws on the first node it is given ends the call right after the parse
// (nodes are visited only once the whole sheet is parsed), so the time is the parse plus one
// small node handed over. A sheet in which no such node is found runs the whole transform.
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
    const parsed = new Error('parsed');
    const stop = () => { throw parsed; };
    const visitor = { Selector: stop, Declaration: stop, MediaQuery: stop, Url: stop };
    peers.push(['lightningcss', (text, buffer) => {
        try {
            transform({ filename: 'x.css', code: buffer, minify: false, errorRecovery: true, visitor });
        } catch (e) {
            if (e !== parsed && e.message !== parsed.message)
                throw e;
        }
    }]);
} catch (e) { console.error('lightningcss not installed'); }

// The median of the single parses of half a second or more (at least five), as for ours.
function time(fn, text, buffer) {
    for (let i = 0; i < 3; ++i) fn(text, buffer);
    const times = [];
    const start = process.hrtime.bigint();
    do {
        const before = process.hrtime.bigint();
        fn(text, buffer);
        times.push(Number(process.hrtime.bigint() - before) / 1e6);
    } while (times.length < 5 || process.hrtime.bigint() - start < 500_000_000n);
    times.sort((a, b) => a - b);
    return times[Math.floor(times.length / 2)];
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
