# This machine's Debian package entries for one release, read from apt's own files. Sourced by the
# set-up (which copies them as deb-src entries, so a local mirror or snapshot stays in use) and by
# the new-root check (which makes a root from the same mirror). APT_SOURCES_DIR (default /etc/apt)
# points a test at sources of its own.

# The deb822 stanzas (sources.list.d/*.sources) of type deb for the release (suite, or suite-*),
# not switched off: each as it stands (comments too) but for its "Types:" line, written "Types: deb",
# and an empty line after it. Files named after the suite are skipped.
apt_deb_stanzas() {
  local suite="$1" f skip
  shift
  for f in "${APT_SOURCES_DIR:-/etc/apt}"/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    for skip in "$@"; do [ "$f" = "$skip" ] && continue 2; done
    awk -v suite="$suite" '
      function flush() {
        if (n > 0 && is_deb && enabled && ours) { for (i = 1; i <= n; i++) print lines[i]; print "" }
        n = 0; is_deb = 0; enabled = 1; ours = 0
      }
      BEGIN { n = 0; is_deb = 0; enabled = 1; ours = 0 }
      /^[ \t]*$/ { flush(); next }
      {
        line = $0
        if (tolower($1) == "types:") {
          for (i = 2; i <= NF; i++) if ($i == "deb") is_deb = 1
          line = "Types: deb"
        } else if (tolower($1) == "enabled:" && tolower($2) == "no") {
          enabled = 0
        } else if (tolower($1) == "suites:") {
          for (i = 2; i <= NF; i++) if ($i == suite || index($i, suite "-") == 1) ours = 1
        }
        lines[++n] = line
      }
      END { flush() }' "$f"
  done
}

# The one-line entries ("deb [options] uri suite components", in sources.list and
# sources.list.d/*.list) for the release, as they stand. Files named after the suite are skipped.
apt_deb_lines() {
  local suite="$1" f skip dir="${APT_SOURCES_DIR:-/etc/apt}"
  shift
  for f in "$dir/sources.list" "$dir"/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    for skip in "$@"; do [ "$f" = "$skip" ] && continue 2; done
    awk -v suite="$suite" '
      $1 == "deb" {
        uri = ""; at = ""
        for (i = 2; i <= NF; i++) {
          if ($i ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; continue }
          if (uri == "") { uri = $i; continue }
          at = $i; break
        }
        if (at == suite || index(at, suite "-") == 1) print
      }' "$f"
  done
}
