# Everyday entry points. Each target that builds runs the set-up first, so a
# fresh machine needs only `make run` or `make test`.
# The jobs a build or test runs at once: the machine's cores, or NPROC from the command line or the environment.
NPROC ?= $(shell nproc 2>/dev/null || echo 2)
BUILD := build
ASAN_BUILD := build-asan
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
TEST_ENV := SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# Leaks inside system libraries (libdbus) are not ours; see tools/lsan.supp.
# Use the same variable for sanitised window runs: $(LSAN_ENV) ./build-asan/pictolink ...
LSAN_ENV := LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp

.PHONY: setup-check analytics-up analytics-down analytics-test bench-analytics notifications-check keyboard-check all setup configure build run test bench bench-peers thumbnails asan smoke web web-test bench-web format format-check clean

all: build

setup:
	./tools/setup.sh

configure: setup
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j$(NPROC)

run: build
	./$(BUILD)/pictolink

test: build
	cd $(BUILD) && $(TEST_ENV) ctest --output-on-failure -j$(NPROC)

# The kill sweep at length: a child plays real levels and shop purchases on a
# real save and is killed at random; after every kill the save must agree with
# itself. make test runs a short sweep of 20 kills. KILLS=n for more.
KILLS ?= 250
test-kill: build
	cd $(BUILD) && $(TEST_ENV) PICTOLINK_KILLS=$(KILLS) ./store_tests --gtest_filter='KillSweep.*'

# Every content loader and the opening of a save under libFuzzer with ASan and
# UBSan, FUZZ_SECONDS each, FUZZ_JOBS at a time (seeds in fuzz/corpus/).
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 2
fuzz: setup
	NPROC=$(NPROC) ./tools/fuzz.sh $(FUZZ_SECONDS) $(FUZZ_JOBS)

# The autoplay bot at length under ASan and UBSan: seeded, through pointer
# input, invariants checked after every action; memory is reported at start
# and end. SOAK_SECONDS long (CI: 120).
SOAK_SECONDS ?= 600
SOAK_SEED ?= 1
soak: setup
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPICTOLINK_SANITIZE=ON -DPICTOLINK_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j$(NPROC) --target pictolink_autoplay
	@# A smaller quarantine than ASan's 256 MB, so that the memory figures say something.
	$(TEST_ENV) $(LSAN_ENV) ASAN_OPTIONS=quarantine_size_mb=16 ./$(ASAN_BUILD)/pictolink_autoplay --seconds $(SOAK_SECONDS) --seed $(SOAK_SEED)

bench: build
	./$(BUILD)/pictolink_bench

# Pictolink beside a bare SDL2 window and Tux Paint under Xvfb: start-up, idle
# CPU and frames, memory. Installs Tux Paint (Debian) when it is missing.
bench-peers: build
	@command -v tuxpaint >/dev/null || { if [ "$$(id -u)" = 0 ]; then apt-get install -y tuxpaint; else sudo apt-get install -y tuxpaint; fi; }
	xvfb-run -a -s "-screen 0 1024x1024x24" python3 tools/bench_peers.py $(BENCH_PEERS_ARGS)

# The wallpapers' small copies for the previews (assets/wallpapers/thumbs/), remade
# from the wallpapers; make test fails while one is missing or stale.
thumbnails: build
	./$(BUILD)/pictolink_thumbnails --write .

# Address and undefined-behaviour sanitisers, in a folder of their own; no benchmarks, to keep it quick.
asan: setup
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPICTOLINK_SANITIZE=ON -DPICTOLINK_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j$(NPROC)
	cd $(ASAN_BUILD) && $(TEST_ENV) $(LSAN_ENV) ctest --output-on-failure -j$(NPROC)

# The real window under a virtual display, on a fresh save: the consent screen
# must show, its Accept button in its green face over its darker lip.
smoke: build
	rm -rf $(BUILD)/smoke.png $(BUILD)/smoke-data
	xvfb-run -a -s "-screen 0 1080x1920x24" ./$(BUILD)/pictolink --screenshot $(BUILD)/smoke.png --at 2 --data-dir $(BUILD)/smoke-data
	python3 tools/check_screenshot.py $(BUILD)/smoke.png "the consent screen's Accept button" 0 -290 600 140 88,196,112:0.3 52,150,78:0.02
	@echo "smoke: $(BUILD)/smoke.png shows the consent screen"

# The game for the web in build-web/: emscripten and its libraries are installed
# and built on first use (the libraries are cached outside the clone).
web: setup
	NPROC=$(NPROC) ./tools/web/build.sh

# Serves the build through nginx and plays it by touch in headless Chromium: the save
# over a reload and over kills, installed and offline, the page's life, its shapes.
web-test: web
	./tools/web/test.sh

# The web build on a throttled phone (not in CI): first and return visits, offline, idle frames.
bench-web: web
	./tools/web/test.sh --bench

# The reminders in a real window: minimise the game under Xvfb with a session bus and a
# stand-in notification daemon, and check what arrives 10 and 15 s later.
notifications-check: build
	./tools/notifications/window_check.sh $(BUILD)

# Plays levels 1 to 5 in a real window under Xvfb with key presses only (xdotool), on a
# display Xvfb finds free, or on KEYS_DISPLAY=N when given.
keyboard-check: build
	python3 tools/keyboard/play_by_keys.py $(BUILD) $(BUILD)/keyboard-check $(if $(KEYS_DISPLAY),--display $(KEYS_DISPLAY))

# Play analytics: ClickHouse behind nginx on 127.0.0.1 (tools/analytics, docs/ANALYTICS.md).
ANALYTICS_DIR ?= $(BUILD)/analytics
# Starts the stack (data in $(ANALYTICS_DIR)) and prints the dashboard's address and how to point the game at it.
analytics-up: build
	./tools/analytics/setup.sh
	python3 tools/analytics/stack.py up $(ANALYTICS_DIR)
	@python3 tools/analytics/stack.py hint $(ANALYTICS_DIR)

analytics-down:
	python3 tools/analytics/stack.py down $(ANALYTICS_DIR)

# The dashboard in headless Chromium against seeded data, and the ingestion and fault tests.
analytics-test: build
	./tools/analytics/setup.sh
	python3 tools/analytics/test_dashboard.py $(BUILD)/analytics-dashboard
	python3 tools/analytics/test_ingest.py $(BUILD)/pictolink_analytics_player
	python3 tools/analytics/test_shards.py

# 10,000 installs x 200 events through the real upload code into the local stack (not in CI).
BENCH_INSTALLS ?= 10000
bench-analytics: build
	python3 tools/analytics/bench.py $(BUILD)/pictolink_analytics_load --installs $(BENCH_INSTALLS) --events 200

# Every Debian package that the builds read, the built programs load and the
# scripts run must be named in a set-up script (or come with one that is). Run
# it after the targets whose folders it should see.
setup-check:
	python3 tools/check_setup.py

format:
	@command -v clang-format >/dev/null || { echo "format: install clang-format (apt-get install clang-format)"; exit 1; }
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Fails, naming each file and line, where the tracked sources differ from .clang-format.
format-check: setup
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

# Every build folder the targets make; installed packages, node modules and the
# web libraries' cache stay.
clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz build-web build-web-test
