zv_add_fuzzer(parse_css LIBS zv_css)
zv_add_fuzzer(parse_html LIBS zv_runmodel)
