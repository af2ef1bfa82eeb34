# Sourced by the shell checks: what a check does when a tool or display it
# needs is missing. Outside CI it prints "SKIP: <reason>" and passes, so a
# developer's machine without the tool still runs the rest; under CI (CI set,
# and not "false" or "0", as the GL tests read it) it fails with the reason,
# so a CI run can never pass on a check that did not run.
skip_or_fail() {
  if [ -n "${CI:-}" ] && [ "${CI}" != false ] && [ "${CI}" != 0 ]; then
    echo "FAIL: $* (required under CI)"
    exit 1
  fi
  echo "SKIP: $*"
  exit 0
}
