# Shared by the scripts: paths and the Wine environment.
LARK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX="${LARK_WINEPREFIX:-$LARK_ROOT/build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
# A crashing program exits at once instead of waiting in the crash dialog.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-winedbg.exe=d;mscoree=d;mshtml=d}"
export WINEARCH=win64
unset DISPLAY
