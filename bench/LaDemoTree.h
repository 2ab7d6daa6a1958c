#pragma once
// The 5,000-pupil LA demo tree, every year bound, written once for all the benchmarks of a run
// that read it: opening every table, the integrity check and the reindex.

#include "BenchSupport.h"
#include "tools/tarlo-mkdemo/DemoTree.h"

namespace tarlo::bench {

struct LaDemoTree {
    ScratchDir dir;
    mkdemo::DemoOptions options;

    LaDemoTree() {
        options.outDir = dir.file("la");
        options.type = mkdemo::InstallType::La;
        options.pupils = 5000;
        mkdemo::writeDemoTree(options);
    }
};

inline const LaDemoTree &laDemoTree() {
    static const LaDemoTree tree;
    return tree;
}

}  // namespace tarlo::bench
