# Checks of the options the scripts read from the environment, sourced by run, test and fuzz before
# they install or build anything, so that a mistyped value is refused at once and not after a build
# of many minutes. Each check prints "<script>: <what is wrong>" and exits 2.

zt_refuse() {
  echo "$zt_script: $1" >&2
  exit 2
}

# ZT_PORT: the server's port. The lookup reply carries it as a signed 16-bit number. Leading zeros
# are dropped (08080 is port 8080), so the value goes on as a plain number: the deployment profile
# takes it as a JSON number, which has none.
zt_check_port() {
  local port="${ZT_PORT:-8080}" digits
  digits="${port#"${port%%[!0]*}"}"
  if ! [[ "$port" =~ ^[0-9]+$ ]] || ! [[ "$digits" =~ ^[0-9]{1,5}$ ]] || [ "$digits" -lt 1 ] || [ "$digits" -gt 32767 ]; then
    zt_refuse "ZT_PORT must be a port from 1 to 32767 (got '$port')"
  fi
  if [ -n "${ZT_PORT+set}" ]; then export ZT_PORT="$digits"; fi
}

# ZT_FUZZ_RUNS, ZT_FUZZ_SECONDS and ZT_FUZZ_SERVER_SECONDS bound each fuzzer's run: whole numbers
# from 1 to 999999999.
zt_check_fuzz_bounds() {
  local name value
  for name in ZT_FUZZ_RUNS ZT_FUZZ_SECONDS ZT_FUZZ_SERVER_SECONDS; do
    value="${!name-}"
    [ -z "${!name+set}" ] && continue
    if ! [[ "$value" =~ ^[0-9]{1,9}$ ]] || [ "$value" -lt 1 ]; then
      zt_refuse "$name must be a whole number from 1 to 999999999 (got '$value')"
    fi
  done
}

# The test build always runs under the sanitizers; a value that asks otherwise is not silently ignored.
zt_check_sanitize() {
  case "${ZT_SANITIZE-ON}" in
    ON|on|1) ;;
    *) zt_refuse "the test build always uses the sanitizers: ZT_SANITIZE must be ON or unset (got '$ZT_SANITIZE')" ;;
  esac
}

# ZT_TEST_CCACHE_DIR: the test build's compiler cache, a folder it must be able to make and write.
zt_check_cache_dir() {
  [ -z "${ZT_TEST_CCACHE_DIR+set}" ] && return 0
  local dir="$ZT_TEST_CCACHE_DIR"
  if [ -z "$dir" ] || ! mkdir -p "$dir" 2>/dev/null || [ ! -d "$dir" ] || [ ! -w "$dir" ]; then
    zt_refuse "ZT_TEST_CCACHE_DIR must be a folder the test build can make and write (got '$dir')"
  fi
}
