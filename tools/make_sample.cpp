// Writes the bundled sample model and its material library into a folder.
#include "support/sample_model.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: corvane-sample FOLDER\n";
        return 2;
    }
    corvane::test::WriteSample(argv[1]);
    std::cout << "wrote " << argv[1] << "/" << corvane::test::kSampleModelName << " and "
              << corvane::test::kSampleLibraryName << "\n";
    return 0;
}
