// Writes the bundled sample model and its material library into a folder.
#include "support/sample_model.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: corvane-sample FOLDER\n";
        return 2;
    }
    corvane::testing::WriteSample(argv[1]);
    std::cout << "wrote " << argv[1] << "/" << corvane::testing::kSampleModelName << " and "
              << corvane::testing::kSampleLibraryName << "\n";
    return 0;
}
