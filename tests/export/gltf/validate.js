// Runs the Khronos glTF validator on .glb and .gltf files (or every such file
// below the folders given) and prints each file's errors and warnings.
// Exits 1 when any file has an error or a warning, 2 on a usage problem.
'use strict';
const fs = require('fs');
const path = require('path');
const validator = require('gltf-validator');

function filesBelow(target) {
    if (!fs.statSync(target).isDirectory())
        return [target];
    return fs.readdirSync(target, { withFileTypes: true }).flatMap((entry) => {
        const full = path.join(target, entry.name);
        if (entry.isDirectory())
            return filesBelow(full);
        return /\.(glb|gltf)$/i.test(entry.name) ? [full] : [];
    });
}

async function validate(file) {
    const folder = path.dirname(file);
    const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {
        uri: path.basename(file),
        maxIssues: 100,
        externalResourceFunction: (uri) =>
            new Promise((resolve, reject) => {
                fs.readFile(path.join(folder, decodeURIComponent(uri)), (err, data) =>
                    err ? reject(err.toString()) : resolve(new Uint8Array(data)));
            }),
    });
    const issues = report.issues.messages.filter((m) => m.severity <= 1); // 0 error, 1 warning
    for (const m of issues)
        console.log(`${file}: ${m.severity === 0 ? 'error' : 'warning'} ${m.code} at ${m.pointer || '/'}: ${m.message}`);
    return issues.length;
}

async function main() {
    const targets = process.argv.slice(2);
    if (targets.length === 0) {
        console.error('usage: validate.js FILE-OR-FOLDER...');
        process.exit(2);
    }
    const files = targets.flatMap(filesBelow).sort();
    if (files.length === 0) {
        console.error('validate.js: no .glb or .gltf file in ' + targets.join(', '));
        process.exit(2);
    }
    let bad = 0;
    for (const file of files)
        if (await validate(file) > 0)
            ++bad;
    console.log(`glTF validator ${validator.version()}: ${files.length - bad} of ${files.length} files without errors or warnings`);
    process.exit(bad ? 1 : 0);
}

main().catch((e) => {
    console.error('validate.js: ' + e);
    process.exit(2);
});
