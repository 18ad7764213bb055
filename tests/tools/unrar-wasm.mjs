// Drives node-unrar-js (the official unrar built to WebAssembly) for the tests:
//   node unrar-wasm.mjs list    <archive> [password]
//   node unrar-wasm.mjs extract <archive> <out-dir> [password]
// Prints one JSON object; exit 0 on success, 1 when unrar refused the archive.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const unrar = require(process.env.QOLT_NODE_UNRAR ?? 'node-unrar-js');

async function main() {
    const [command, archive, ...rest] = process.argv.slice(2);
    const outDir = command === 'extract' ? rest.shift() : undefined;
    const password = rest.length > 0 ? rest[0] : undefined;
    const data = Uint8Array.from(fs.readFileSync(archive)).buffer;
    const extractor = await unrar.createExtractorFromData({ data, password });
    if (command === 'list') {
        const list = extractor.getFileList();
        const files = [...list.fileHeaders].map((h) => ({
            name: h.name, size: h.unpSize, directory: h.flags.directory,
            encrypted: h.flags.encrypted, method: h.method,
        }));
        console.log(JSON.stringify({ ok: true, headerEncrypted: list.arcHeader.flags.headerEncrypted, files }));
        return 0;
    }
    if (command === 'extract') {
        const extracted = extractor.extract({});
        const files = [];
        for (const file of extracted.files) {
            const name = file.fileHeader.name;
            const target = path.join(outDir, name);
            if (!path.resolve(target).startsWith(path.resolve(outDir) + path.sep)) throw new Error('unsafe name ' + name);
            if (file.fileHeader.flags.directory) {
                fs.mkdirSync(target, { recursive: true });
            } else {
                fs.mkdirSync(path.dirname(target), { recursive: true });
                fs.writeFileSync(target, file.extraction);
            }
            files.push(name);
        }
        console.log(JSON.stringify({ ok: true, files }));
        return 0;
    }
    console.log(JSON.stringify({ ok: false, reason: 'usage' }));
    return 2;
}

// exitCode rather than exit(): a pipe must get all of the output first.
main().then((code) => { process.exitCode = code; }, (e) => {
    console.log(JSON.stringify({ ok: false, reason: e.reason ?? String(e.message ?? e), file: e.file }));
    process.exitCode = 1;
});
