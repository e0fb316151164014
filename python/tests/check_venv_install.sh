#!/usr/bin/env bash
# The package as a Python user installs it: a fresh venv of the given interpreter, then
#   pip install --no-build-isolation --no-index ./python
# (offline, nothing from PyPI); the Python tests run against the installed module, mypy --strict
# checks a user's script against its types, stubtest the stub against the module, and `python -m build --no-isolation` (where the
# interpreter has it) makes an sdist and from it a wheel that installs into a second venv.
# Usage: check_venv_install.sh PYTHON WORK_DIR VRK [MYPY]
set -u
python=$1 work=$2 vrk=$(realpath "$3") mypy=${4:-}
source=$(cd "$(dirname "$0")/../.." && pwd)
fail() {
  printf '%s\n' "$@"
  exit 1
}

"$python" -c 'import ensurepip, venv' 2>/dev/null || {
  echo "$python has no venv with pip (Debian: python3-venv)"
  exit 77
}
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
work=$PWD
"$python" -m venv venv || fail "python -m venv failed"
venv/bin/pip install --no-build-isolation --no-index "$source/python" >pip.log 2>&1 ||
  fail "pip install failed:" "$(tail -n 40 pip.log)"

installed=$(venv/bin/python -c 'import korvane; print(korvane.__file__)' 2>&1)
case $installed in
  "$work"/venv/lib/python3*/site-packages/korvane/__init__.py) ;;
  *) fail "the venv imports another korvane: $installed" ;;
esac

# pytest is not in the venv: the interpreter's own is put at the end of the path, so the
# module still comes from the venv.
run_tests='
import os, sys
sys.path.append(os.environ["PYTEST_DIR"])
import pytest
sys.exit(pytest.main(["-q", "-p", "no:cacheprovider", os.environ["TESTS"]]))'
find_pytest='import os, pytest; print(os.path.dirname(os.path.dirname(os.path.abspath(pytest.__file__))))'
if pytest_dir=$("$python" -c "$find_pytest" 2>/dev/null); then
  PYTEST_DIR=$pytest_dir TESTS=$source/python/tests KORVANE_VRK=$vrk venv/bin/python -c "$run_tests" ||
    fail "the Python tests failed against the installed module"
else
  echo "$python has no pytest: the Python tests are not run"
fi

if [ -n "$mypy" ]; then
  "$mypy" --strict --no-incremental --python-executable venv/bin/python \
    "$source/python/tests/typing/user_script.py" || fail "mypy --strict refused the user's script"
  # The stub against the module as installed: every name, signature and default.
  stubtest=$(dirname "$mypy")/stubtest
  if [ -x "$stubtest" ]; then
    site=$(venv/bin/python -c 'import sysconfig; print(sysconfig.get_paths()["purelib"])')
    PYTHONPATH=$site "$stubtest" korvane || fail "the stub does not match the installed module"
  fi
fi

if "$python" -c 'import build' 2>/dev/null; then
  "$python" -m build --no-isolation --outdir dist "$source/python" >build.log 2>&1 ||
    fail "python -m build failed:" "$(tail -n 40 build.log)"
  wheels=("$work"/dist/korvane-*.whl)
  sdists=("$work"/dist/korvane-*.tar.gz)
  [ -f "${wheels[0]}" ] && [ -f "${sdists[0]}" ] || fail "no wheel and sdist in $work/dist"
  "$python" -m venv wheel-venv && wheel-venv/bin/pip install --no-index "${wheels[0]}" >wheel.log 2>&1 ||
    fail "the wheel does not install:" "$(cat wheel.log)"
  wheel-venv/bin/python -c 'import korvane; assert korvane.detect(b"abc")["encoding"] == "ascii"' ||
    fail "the wheel's module does not work"
fi
echo "installed into a fresh venv: $installed"
