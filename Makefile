# Two commands do everything on a fresh machine:
#   make demo   set up, build, and run the library on sample transcripts
#   make test   set up, build, and run every test (pytest and GoogleTest)
PY ?= python3
BUILD ?= build/dev
CMAKE_ARGS ?=

.PHONY: setup build test demo bench clean

setup:
	bash scripts/setup

# Incremental development build: extension modules are written into voxtrel/ in place.
build:
	bash scripts/build $(BUILD) $(CMAKE_ARGS)

test: setup
	$(PY) -m pytest tests
	ctest --test-dir $(BUILD) --output-on-failure -j4

demo: setup
	$(PY) scripts/demo.py

bench: setup
	bash scripts/build $(BUILD) -DVOXTREL_BENCH=ON $(CMAKE_ARGS)
	for b in bench/bench_*.py; do echo "== $$b"; $(PY) $$b || exit 1; done

clean:
	rm -rf build
	find voxtrel -name '*.so' -delete
