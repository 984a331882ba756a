# Two commands for a fresh Debian machine; each installs what it needs.
.PHONY: demo test bench clean

demo:            ## generate the sample model and show what corvane reads in it
	scripts/demo.sh

test:            ## build everything and run every test (native, sanitizers, fuzzers, Wine)
	scripts/test.sh

bench:           ## print the benchmark figures
	scripts/setup.sh native
	scripts/build.sh native --target corvane_bench
	build/native/corvane_bench

clean:
	rm -rf build out dist
