#!/usr/bin/env python3
"""Checks published pages as a browser and two HTML checkers read them.

    check_pages.py [--tidy] [--xmllint] PAGE...

For each page: html.parser collects every IMG SRC, A href, EMBED src and the VALUE of the first
PARAM of each OBJECT (the viewer's file parameter; the others are the viewer's own), decodes it
(percent-encoding) and finds the file it names beside the page; a page must name at least one.
--tidy runs `tidy -q -e` (win1252 input, as the pages declare): no errors, and no warnings but those the page markup brings by design
(printed). --xmllint runs `xmllint --html --noout`, which must print nothing.
Exit 0 when every check passes, 1 on a failure, 3 when a checker program is missing.
"""
import html.parser
import os
import re
import shutil
import subprocess
import sys
import urllib.parse

# The warnings the page markup brings: no DOCTYPE, pictures without alt, presentational attributes
# HTML5 dropped, embed's own attributes, and names (with blanks) as OBJECT ids.
EXPECTED_TIDY = [
    re.compile(r'missing <!DOCTYPE> declaration'),
    re.compile(r'<img> lacks "alt" attribute'),
    re.compile(r'<\w+> attribute "\w+" not allowed for HTML5'),
    re.compile(r'<embed> proprietary attribute "(name|pluginspage|width|height)"'),
    re.compile(r'<object> attribute "id" has invalid value'),
]

LINKS = {('img', 'src'), ('a', 'href'), ('param', 'value'), ('embed', 'src')}



class LinkCollector(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.links = []
        self.file_param = False

    def handle_starttag(self, tag, attrs):
        if tag == 'object':
            self.file_param = True
        elif tag == 'param':
            if not self.file_param:
                return
            self.file_param = False
        for name, value in attrs:
            if (tag, name) in LINKS and value is not None:
                self.links.append((tag, value))


def check_links(page):
    problems = []
    with open(page, 'rb') as f:
        text = f.read().decode('iso-8859-1')
    collector = LinkCollector()
    collector.feed(text)
    collector.close()
    if not collector.links:
        problems.append('%s: names no picture' % page)
    folder = os.path.dirname(os.path.abspath(page))
    for tag, link in collector.links:
        name = urllib.parse.unquote(link, encoding='iso-8859-1')
        target = os.path.join(folder, *name.split('/'))
        if not os.path.isfile(target.encode('iso-8859-1')):
            problems.append('%s: %s %r names %r, which is not there' % (page, tag, link, name))
    return problems


def check_tidy(page):
    # The pages declare windows-1252, which tidy does not read from the META element.
    run = subprocess.run(['tidy', '-q', '-e', '--input-encoding', 'win1252', page], capture_output=True)
    problems = []
    for line in run.stderr.decode('utf-8', 'replace').splitlines():
        if not line.strip():
            continue
        if ' - Error: ' in line or run.returncode > 1:
            problems.append('%s: tidy: %s' % (page, line))
        elif ' - Warning: ' in line:
            warning = line.split(' - Warning: ', 1)[1]
            if any(p.search(warning) for p in EXPECTED_TIDY):
                print('%s: tidy (expected): %s' % (page, warning))
            else:
                problems.append('%s: tidy: %s' % (page, line))
    return problems


def check_xmllint(page):
    run = subprocess.run(['xmllint', '--html', '--noout', page], capture_output=True)
    out = (run.stdout + run.stderr).decode('utf-8', 'replace').strip()
    return ['%s: xmllint: %s' % (page, out)] if out or run.returncode != 0 else []


def main(argv):
    checks = [check_links]
    pages = []
    for arg in argv:
        if arg == '--tidy':
            checks.append(check_tidy)
        elif arg == '--xmllint':
            checks.append(check_xmllint)
        else:
            pages.append(arg)
    for tool, check in (('tidy', check_tidy), ('xmllint', check_xmllint)):
        if check in checks and shutil.which(tool) is None:
            print('missing: %s' % tool)
            return 3
    if not pages:
        print(__doc__)
        return 1
    problems = []
    for page in pages:
        for check in checks:
            problems.extend(check(page))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
