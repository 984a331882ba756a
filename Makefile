# Two commands for a fresh Debian machine; each installs what it needs.
.PHONY: demo test bench dist clean

demo:            ## generate the sample model, convert it to glTF, draw its preview
	scripts/demo.sh

test:            ## build everything and run every test (native, sanitizers, fuzzers, Wine)
	scripts/test.sh

bench:           ## print the benchmark figures
	scripts/setup.sh native
	scripts/build.sh native --target corvane_bench corvane_bench_convert corvane_bench_textures corvane_bench_build
	build/native/corvane_bench
	build/native/corvane_bench_convert
	build/native/corvane_bench_textures
	build/native/corvane_bench_build

dist:            ## the release folder: msCorvane.dll (32-bit), corvane.exe (64-bit), their readmes and a zip of all
	scripts/dist.sh

clean:
	rm -rf build out dist
