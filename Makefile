# GLYVANTA: `make run` builds and runs the program in the current directory,
# `make test` runs every test, `make deb` builds the Debian package.  Each
# installs what it needs first: scripts/install-deps.sh with the groups of
# scripts/deps/ that it names.

BUILD      ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
DEB_BUILD  ?= build-deb
DIST_BUILD ?= build-dist
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
WERROR     := $(if $(CI),-DGLYVANTA_WERROR=ON,)

.PHONY: all deps build program run test test-release test-asan test-fuzz bench figures deb dist install format clean

all: build

# Every package any target below needs.
deps:
	@sh scripts/install-deps.sh run test bench figures fuzz deb web web-test dist

# The build folder with the tests (make test) or without them (make run,
# make install): the same folder, configured each time for what comes next.
configure_build = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLYVANTA_WEB_SITE=$(abspath $(WEB_BUILD))/site \
	$(1) $(WERROR) $(CMAKE_FLAGS)

# The tests' build also compiles the benchmarks and every tool, which the
# suite does not run, so that none of them breaks unseen.
build:
	@sh scripts/install-deps.sh run test bench
	$(call configure_build,-DGLYVANTA_TESTS=ON -DGLYVANTA_BENCH=ON)
	cmake --build $(BUILD) -j $(JOBS)

# Only what building and running the two programs needs.
program:
	@sh scripts/install-deps.sh run
	$(call configure_build,-DGLYVANTA_TESTS=OFF -DGLYVANTA_BENCH=OFF)
	cmake --build $(BUILD) -j $(JOBS) --target glyvanta glyvanta-db

run: program
	./$(BUILD)/hosts/window/glyvanta

# The fuzz run comes first so that the suite's own summary closes the output.
test: test-fuzz test-asan test-web test-release

# Where the format check cannot run, it says why before the suite.
test-release: build node-tools
	@cmake -DSOURCE_DIR=$(CURDIR) -DMODE=tell -P scripts/format.cmake
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: node-tools
	@sh scripts/install-deps.sh run test
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DGLYVANTA_SANITIZE=ON $(WERROR) $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# The fuzz targets, with clang, each run for FUZZ_SECONDS.
test-fuzz:
	@sh scripts/install-deps.sh run fuzz
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DGLYVANTA_FUZZ=ON -DGLYVANTA_TESTS=OFF -DGLYVANTA_WINDOW=OFF -DGLYVANTA_FUZZ_SECONDS=$(FUZZ_SECONDS) $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target database_fuzzer
	cd $(FUZZ_BUILD) && ctest --output-on-failure

bench: web web-node
	@sh scripts/install-deps.sh run bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DGLYVANTA_BENCH=ON -DGLYVANTA_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	./$(BENCH_BUILD)/bench/glyvanta_bench --web-site=$(abspath $(WEB_BUILD))/site

# docs/TEACHING.md's figures: real handwritten digits taught through the
# workbench (build/figures/Digits.dat), then measured.
figures: build
	@sh scripts/install-deps.sh figures
	cmake --build $(BUILD) -j $(JOBS) --target glyvanta_handwriting glyvanta_mislabelled_figures
	mkdir -p $(BUILD)/figures
	./$(BUILD)/tools/teaching/glyvanta_handwriting $(BUILD)/figures/Digits.dat
	for n in 1 3 5 10 20; do ./$(BUILD)/tools/teaching/glyvanta_mislabelled_figures --per $$n $(BUILD)/figures/Digits.dat || exit 1; done

install:
	@sh scripts/install-deps.sh run
	$(call configure_build,-DGLYVANTA_TESTS=OFF -DGLYVANTA_BENCH=OFF)
	cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX),)

# glyvanta_<version>_<arch>.deb here, built with Debian's hardening flags in
# DEB_BUILD and checked by lintian, which fails it on any error.  Debian's
# flags map the checkout's folder to "."; the build folder is mapped to one
# name too, so that the executables' build ids, which hash their debugging
# information, do not depend on where DEB_BUILD is; and cpack gives the
# package's own members the modes of umask 022 whatever the caller's.
deb_flags = $$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get $(1))
deb_folder_map = -ffile-prefix-map=$(abspath $(DEB_BUILD))=./build-deb

deb:
	@sh scripts/install-deps.sh run deb
	cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLYVANTA_TESTS=OFF $(WERROR) \
		-DCMAKE_C_FLAGS="$(call deb_flags,CFLAGS) $(call deb_flags,CPPFLAGS) $(deb_folder_map)" \
		-DCMAKE_CXX_FLAGS="$(call deb_flags,CXXFLAGS) $(call deb_flags,CPPFLAGS) $(deb_folder_map)" \
		-DCMAKE_EXE_LINKER_FLAGS="$(call deb_flags,LDFLAGS)" $(CMAKE_FLAGS)
	cmake --build $(DEB_BUILD) -j $(JOBS)
	rm -rf $(DEB_BUILD)/package glyvanta_*.deb
	cd $(DEB_BUILD) && umask 022 && cpack -G DEB -B package
	mv $(DEB_BUILD)/package/glyvanta_*.deb .
	lintian --fail-on error glyvanta_*.deb

# The release folder dist/glyvanta-<version>/: the source archive, the .deb,
# the page's site as a .tar.gz and SHA256SUMS, each the same bytes for one
# commit wherever and whenever it is made (docs/RELEASING.md).  It refuses a
# tree with changes not committed, or a version CHANGELOG.md has no section
# for, and builds the package and the page afresh in DIST_BUILD.
dist:
	@sh scripts/install-deps.sh run deb web dist
	sh scripts/dist.sh check
	rm -rf $(DIST_BUILD)
	$(MAKE) deb DEB_BUILD=$(DIST_BUILD)/deb
	$(MAKE) web WEB_BUILD=$(DIST_BUILD)/web
	sh scripts/dist.sh pack glyvanta_*.deb $(DIST_BUILD)/web/site

# Every C++ source and header of the project in the format of .clang-format,
# which the test suite holds them to (ctest source_format).
format:
	@sh scripts/install-deps.sh test
	cmake -DSOURCE_DIR=$(CURDIR) -DMODE=apply -P scripts/format.cmake

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(DEB_BUILD) $(DIST_BUILD) $(WEB_BUILD)

# ---- the web page (hosts/web) --------------------------------------------------
# `make web` builds the page into $(WEB_BUILD)/site/ (index.html, glyvanta.js,
# glyvanta.wasm, the app manifest, its icons and the service worker sw.js);
# `make web-serve` serves it on http://127.0.0.1:8000/;
# `make test-web` runs the browser tests in Debian's Chromium.  The glyph
# data and the page's key table come from the native build.  Debian's
# emscripten finds its acorn through NODE_PATH; its system libraries come
# prebuilt in its own read-only cache, which it never builds into, so any
# user can build the page.
WEB_BUILD ?= build-web
WEB_ENV   := NODE_PATH=/usr/share/nodejs
WEB_TESTS := tests/web

.PHONY: web web-serve node-tools web-node test-web deps-web

deps-web:
	@sh scripts/install-deps.sh run web

web: deps-web
	cmake -S . -B $(WEB_BUILD)/native -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLYVANTA_TESTS=OFF -DGLYVANTA_WINDOW=OFF $(WERROR) $(CMAKE_FLAGS)
	cmake --build $(WEB_BUILD)/native -j $(JOBS) --target glyvanta_font_data glyvanta_web_key_table glyvanta_web_button_table glyvanta_web_assets
	$(WEB_ENV) emcmake cmake -S hosts/web -B $(WEB_BUILD) -DGLYVANTA_FONT_DATA=$(abspath $(WEB_BUILD))/native/tools/font_data.cpp \
		-DGLYVANTA_WEB_KEYS=$(abspath $(WEB_BUILD))/native/tools/web_keys.js \
		-DGLYVANTA_WEB_BUTTONS=$(abspath $(WEB_BUILD))/native/tools/web_buttons.js \
		-DGLYVANTA_WEB_ASSETS=$(abspath $(WEB_BUILD))/native/tools/desktop/web $(WERROR)
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

web-serve: web
	@echo "GLYVANTA is served on http://127.0.0.1:8000/ (Ctrl+C stops it)"
	cd $(WEB_BUILD)/site && python3 -m http.server --bind 127.0.0.1 8000

# The page's tools from the lock file (package-lock.json): eslint and
# fake-indexeddb for the tests of the page's code, puppeteer-core (which
# downloads no browser) for the browser tests; installed again only when the
# lock file changes.
node-tools: node_modules/.package-lock.json

node_modules/.package-lock.json: package-lock.json
	@sh scripts/install-deps.sh node
	npm ci --no-audit --no-fund --ignore-scripts --loglevel=error

web-node: node-tools
	@sh scripts/install-deps.sh run web web-test

test-web: build web web-node
	GLYVANTA_WEB_JOBS=$(JOBS) node $(WEB_TESTS)/run.js $(abspath $(WEB_BUILD))/site $(abspath $(BUILD))
