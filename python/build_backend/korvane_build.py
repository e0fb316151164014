"""The build backend of the Python package korvane (PEP 517), used through pyproject.toml.

It needs nothing beyond the interpreter, CMake, a C++ compiler and pybind11's headers (Debian's
pybind11-dev): not even setuptools or wheel, which a fresh venv on Debian lacks in part, so that
`pip install --no-build-isolation` works offline in one. The extension is built by the
project's own CMake rules with libkorvane linked in, and packed with the Python files as a wheel;
the sdist is the part of the source tree those rules need.
"""

import base64
import hashlib
import io
import re
import shutil
import subprocess
import sys
import sysconfig
import tarfile
import tempfile
import zipfile
from pathlib import Path
from typing import Any, Dict, List, Optional

ROOT = Path(__file__).resolve().parents[2]
NAME = "korvane"
# What the sdist holds: what the CMake rules read to build the extension, and the texts.
SDIST_PARTS = ["CMakeLists.txt", "CMakePresets.json", "LICENSE", "NEWS.md", "README.md", "cmake",
               "completion", "include", "man", "packaging", "python", "samples", "src"]
PYTHON_FILES = ["__init__.py", "__init__.pyi", "py.typed"]


def _version() -> str:
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    found = re.search(r"project\(\w+ VERSION ([0-9.]+)", text)
    if found is None:
        raise RuntimeError("no project version in CMakeLists.txt")
    return found.group(1)


def _metadata() -> str:
    return "\n".join([
        "Metadata-Version: 2.1",
        f"Name: {NAME}",
        f"Version: {_version()}",
        "Summary: Lithuanian text in legacy 8-bit code pages: detection, decoding, codecs",
        "License: MIT",
        "Requires-Python: >=3.8",
        "Description-Content-Type: text/markdown",
        "",
        (ROOT / "python" / "README.md").read_text(encoding="utf-8"),
    ])


def _tag() -> str:
    version = f"{sys.version_info.major}{sys.version_info.minor}"
    platform = re.sub(r"[-.]", "_", sysconfig.get_platform())
    return f"cp{version}-cp{version}-{platform}"


def get_requires_for_build_wheel(config_settings: Optional[Dict[str, Any]] = None) -> List[str]:
    return []


def get_requires_for_build_sdist(config_settings: Optional[Dict[str, Any]] = None) -> List[str]:
    return []


def _build_extension(build: Path) -> Path:
    """Configures and builds the extension for this interpreter; gives the package folder."""
    configure = ["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                 f"-DPython_EXECUTABLE={sys.executable}", "-DKORVANE_PYTHON_STATIC=ON",
                 "-DCMAKE_POSITION_INDEPENDENT_CODE=ON", "-DKORVANE_BUILD_TESTS=OFF",
                 "-DKORVANE_BUILD_BENCHMARKS=OFF"]
    if shutil.which("ninja"):
        configure += ["-G", "Ninja"]
    subprocess.run(configure, check=True, stdout=sys.stderr)
    subprocess.run(["cmake", "--build", str(build), "--target", "korvane_python",
                    "korvane_python_package"], check=True, stdout=sys.stderr)
    return build / "python" / NAME


def build_wheel(wheel_directory: str, config_settings: Optional[Dict[str, Any]] = None,
                metadata_directory: Optional[str] = None) -> str:
    version = _version()
    wheel_name = f"{NAME}-{version}-{_tag()}.whl"
    dist_info = f"{NAME}-{version}.dist-info"
    with tempfile.TemporaryDirectory(prefix="korvane-wheel-") as build:
        package = _build_extension(Path(build))
        extensions = sorted(package.glob("_native*" + sysconfig.get_config_var("EXT_SUFFIX")))
        if len(extensions) != 1:
            raise RuntimeError(f"expected one extension in {package}, found {extensions}")
        files = {f"{NAME}/{name}": (package / name).read_bytes() for name in PYTHON_FILES}
        files[f"{NAME}/{extensions[0].name}"] = extensions[0].read_bytes()
        files[f"{dist_info}/METADATA"] = _metadata().encode()
        files[f"{dist_info}/WHEEL"] = "\n".join([
            "Wheel-Version: 1.0", "Generator: korvane_build", "Root-Is-Purelib: false",
            f"Tag: {_tag()}", ""]).encode()
        files[f"{dist_info}/LICENSE"] = (ROOT / "LICENSE").read_bytes()
        record = []
        for path, data in files.items():
            digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=")
            record.append(f"{path},sha256={digest.decode()},{len(data)}")
        record.append(f"{dist_info}/RECORD,,")
        files[f"{dist_info}/RECORD"] = ("\n".join(record) + "\n").encode()
        with zipfile.ZipFile(Path(wheel_directory) / wheel_name, "w",
                             zipfile.ZIP_DEFLATED) as wheel:
            for path, data in files.items():
                entry = zipfile.ZipInfo(path, date_time=(1980, 1, 1, 0, 0, 0))
                executable = path.endswith(extensions[0].name)
                entry.external_attr = (0o755 if executable else 0o644) << 16
                entry.compress_type = zipfile.ZIP_DEFLATED
                wheel.writestr(entry, data)
    return wheel_name


def build_sdist(sdist_directory: str, config_settings: Optional[Dict[str, Any]] = None) -> str:
    folder = f"{NAME}-{_version()}"
    name = f"{folder}.tar.gz"

    def keep(entry: tarfile.TarInfo) -> Optional[tarfile.TarInfo]:
        if "__pycache__" in entry.name or entry.name.endswith(".pyc"):
            return None
        entry.uid = entry.gid = 0
        entry.uname = entry.gname = "root"
        entry.mode = 0o755 if entry.isdir() or entry.mode & 0o100 else 0o644
        return entry

    with tarfile.open(Path(sdist_directory) / name, "w:gz", format=tarfile.PAX_FORMAT) as sdist:
        for part in SDIST_PARTS:
            sdist.add(ROOT / part, f"{folder}/{part}", filter=keep)
        # At the top, python/pyproject.toml with the backend's folder as seen from there.
        project = (ROOT / "python" / "pyproject.toml").read_text(encoding="utf-8").replace(
            'backend-path = ["build_backend"]', 'backend-path = ["python/build_backend"]')
        for path, text in (("PKG-INFO", _metadata()), ("pyproject.toml", project)):
            data = text.encode()
            info = tarfile.TarInfo(f"{folder}/{path}")
            info.size, info.mode = len(data), 0o644
            sdist.addfile(info, io.BytesIO(data))
    return name

