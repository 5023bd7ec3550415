// Occupancy peer of the atlas bench: packs the bench's sizes with maxrects-packer (best-area
// fit, fixed square pages, no rotation) in the given order ("online") and sorted by the
// packer itself ("sorted"), and prints per-page image counts and image areas as JSON.
// usage: node run.mjs SIZES.json PAGE PADDING

import fs from "fs";
import { MaxRectsPacker, PACKING_LOGIC } from "maxrects-packer/dist/maxrects-packer.mjs";  // its "main" is a UMD file the ESM loader cannot read

const [sizesPath, pageArg, paddingArg] = process.argv.slice(2);
const sizes = JSON.parse(fs.readFileSync(sizesPath, "utf8"));
const page = Number(pageArg);
const padding = Number(paddingArg);
const options = { smart: false, pot: false, square: false, allowRotation: false,
                  logic: PACKING_LOGIC.MAX_AREA, border: 0 };

function run(sorted) {
    const packer = new MaxRectsPacker(page, page, 0, options);
    const rects = sizes.map(([w, h], i) => ({ width: w + padding, height: h + padding, data: i }));
    const start = process.hrtime.bigint();
    if (sorted) packer.addArray(rects);
    else for (const r of rects) packer.add(r);
    const seconds = Number(process.hrtime.bigint() - start) / 1e9;
    const pages = packer.bins.map(bin => {
        let area = 0;
        for (const r of bin.rects) {
            const [w, h] = sizes[r.data];
            area += w * h;
        }
        return { images: bin.rects.length, area };
    });
    return { seconds, pages };
}

process.stdout.write(JSON.stringify({ online: run(false), sorted: run(true) }) + "\n");
