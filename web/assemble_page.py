#!/usr/bin/env python3
"""Assembles corvalen.html: the page's markup with its styles, scripts, engine and notices inlined, in one file.

Usage: assemble_page.py --sources WEB_DIR --engine ENGINE_JS --worker-scripts A.js,B.js
                        --early-scripts C.js --page-scripts D.js,E.js --uplot UPLOT_DIR
                        --licence LICENSE --emscripten-root DIR --version V --output PAGE

The lists of scripts come from web/CMakeLists.txt, which names them once: the
worker's follow the engine in one script, in their order; the page's early
ones come before uPlot and the others after it, each in its own script
element, in their order.

Why it is shaped so: a user double-clicks, mails or serves the one file, so
everything it needs is inside it, and nothing in it may load anything from
elsewhere. The security policy is computed here from the exact text of the
page's own scripts (their SHA-256 hashes), so that those scripts run and no
other script can: the page cannot be made to send anything anywhere. The
engine is the program compiled by emscripten; its WebAssembly binary goes
in as base64 beside the worker's script, which is kept as text and started
from a blob: URL, because a page opened from file:// cannot start a worker
from a file. Text that would end a script element early, or switch the HTML
parser into its comment-in-script state, is refused rather than mangled.
The notices say what each part of the file is and under which licence; the
licence texts come from where the parts come from (the repository, npm, the
emscripten installation, Debian's common licences), so they match what is
compiled in.
"""
import argparse
import base64
import hashlib
import html
import json
import os
import re
import sys


def read(path: str) -> str:
    with open(path, encoding="utf-8") as f:
        return f.read()


def inline_script(text: str, name: str) -> str:
    if re.search(r"</script|<!--", text, re.IGNORECASE):
        sys.exit(f"{name} holds '</script' or '<!--', which would break the page's script element")
    return text


def script_hash(text: str) -> str:
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode("ascii") + "'"


def notices(args, uplot_version: str, emscripten_version: str) -> str:
    """The notices of every part of the page, as HTML."""
    web = args.sources
    musl = os.path.join(args.emscripten_root, "system", "lib", "libc", "musl", "COPYRIGHT")
    parts = [
        ("Corvalen " + args.version,
         "The page and the program that it runs, compiled to WebAssembly.",
         [args.licence]),
        ("uPlot " + uplot_version,
         "The plot.",
         [os.path.join(args.uplot, "LICENSE")]),
        ("Emscripten " + emscripten_version,
         "The compiler's JavaScript that loads and runs the program in the page, and the parts of "
         "the C library that Emscripten wrote for the browser.",
         [os.path.join(web, "licences", "emscripten.txt")]),
        ("musl",
         "The C library compiled into the program.",
         [musl]),
        ("LLVM libc++, libc++abi and compiler-rt",
         "The C++ standard library and the compiler's run-time functions compiled into the program, "
         "under the Apache License 2.0 with LLVM Exceptions.",
         ["/usr/share/common-licenses/Apache-2.0", os.path.join(web, "licences", "llvm-exception.txt")]),
        ("dlmalloc",
         "The memory allocator compiled into the program: public domain.",
         [os.path.join(web, "licences", "dlmalloc.txt")]),
    ]
    blocks = []
    for title, covers, paths in parts:
        text = "\n\n".join(read(path).strip("\n") for path in paths)
        blocks.append(f"<h3>{html.escape(title)}</h3>\n<p>{html.escape(covers)}</p>\n<pre>{html.escape(text)}</pre>")
    return "\n".join(blocks)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("sources", "engine", "worker-scripts", "early-scripts", "page-scripts", "uplot", "licence",
                   "emscripten-root", "version", "output"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()
    web = args.sources
    worker_scripts = args.worker_scripts.split(",")
    early_scripts = args.early_scripts.split(",")
    page_scripts = args.page_scripts.split(",")

    template = read(os.path.join(web, "corvalen.html"))
    # The template's own header comment describes the template, not the page.
    template = template[template.index("-->") + len("-->"):].lstrip("\n")

    with open(os.path.splitext(args.engine)[0] + ".wasm", "rb") as f:
        wasm = base64.b64encode(f.read()).decode("ascii")
    uplot_version = json.loads(read(os.path.join(args.uplot, "package.json")))["version"]
    emscripten_version = read(os.path.join(args.emscripten_root, "emscripten-version.txt")).strip().strip('"')

    worker = inline_script(read(args.engine) + "\nconst corvalenWasmBase64 = \"" + wasm + "\";\n" +
                           "".join(read(os.path.join(web, name)) for name in worker_scripts),
                           "the engine and " + ", ".join(worker_scripts))
    scripts = [inline_script(read(os.path.join(web, name)), name) for name in early_scripts]
    scripts.append(inline_script(read(os.path.join(args.uplot, "dist", "uPlot.iife.min.js")), "uPlot"))
    scripts += [inline_script(read(os.path.join(web, name)), name) for name in page_scripts]
    styles = read(os.path.join(args.uplot, "dist", "uPlot.min.css")) + "\n" + read(os.path.join(web, "page.css"))
    if re.search(r"</style", styles, re.IGNORECASE):
        sys.exit("the styles hold '</style'")

    policy = "; ".join([
        "default-src 'none'",
        "script-src " + " ".join(script_hash(script) for script in scripts) + " 'wasm-unsafe-eval'",
        "worker-src blob:",
        # Style attributes that the plotting library sets; styles load nothing,
        # since images and fonts stay forbidden.
        "style-src 'unsafe-inline'",
        "base-uri 'none'",
        "form-action 'none'",
    ])
    fills = {
        "@CONTENT-SECURITY-POLICY@": policy,
        "@VERSION@": html.escape(args.version),
        "<!-- @STYLES@ -->": "<style>\n" + styles + "</style>",
        "<!-- @NOTICES@ -->": notices(args, uplot_version, emscripten_version),
        "<!-- @ENGINE@ -->": '<script type="text/plain" id="corvalen-engine">' + worker + "</script>",
        "<!-- @SCRIPTS@ -->": "\n".join("<script>" + script + "</script>" for script in scripts),
    }
    page = template
    for marker, text in fills.items():
        if page.count(marker) != 1:
            sys.exit(f"the template holds {page.count(marker)} of the marker {marker}, not one")
        page = page.replace(marker, text)

    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        f.write(page)
    return 0


if __name__ == "__main__":
    sys.exit(main())
