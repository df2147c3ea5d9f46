#!/usr/bin/env bash
# Writes Install.txt, the guide in the Windows package, to standard output: the parts of README.md
# that stand between a line "<!-- Install.txt -->" and the next "<!-- end of Install.txt -->", as
# plain text with Windows line ends. The README is the guide's one source, so the two cannot tell
# different stories. The Markdown marks that plain text would show are left out: code fences, the
# backquotes of code, the asterisks of bold text and the angle brackets of links; headings are
# underlined instead of marked, and a table's rows become list items, wrapped, without its header.
#   bash scripts/install-text.sh
set -euo pipefail
cd "$(dirname "$0")/.."

{
  echo "Quarnels in Excel"
  echo "================="
  echo
  echo "The Excel part of the Quarnels README, as plain text. The sections that it names and that"
  echo "are not here (\"Reference for macro writers\", for example) are in the README itself."
  echo
  perl -MText::Wrap -ne '
    BEGIN { $Text::Wrap::columns = 101; $Text::Wrap::huge = "overflow" }
    if (/^<!-- Install\.txt -->$/) { $in = 1; next }
    if (/^<!-- end of Install\.txt -->$/) { $in = 0; print "\n"; next }
    next unless $in;
    next if /^\s*```/;
    s/`//g;
    s/\*\*//g;
    s/<(https?:[^>]+)>/$1/g;
    if (/^\|(.*)\|$/) {
      my @cells = map { s/^\s+|\s+$//gr } split /\|/, $1;
      my $header = !$in_table;
      $in_table = 1;
      next if $header || /^\|[\s:|-]+\|$/;
      print wrap("- ", "  ", shift(@cells) . ": " . join("; ", @cells)), "\n";
      next;
    }
    $in_table = 0;
    if (/^(#+) (.*)$/) {
      my ($level, $title) = (length $1, $2);
      print $title, "\n", ($level <= 2 ? "=" : "-") x length($title), "\n";
      next;
    }
    print;
  ' README.md
} | sed 's/$/\r/'
