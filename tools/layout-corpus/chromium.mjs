// Headless Chromium as the browser corpora are recorded with: started with
// Vexa's font configuration, seeing only the fonts the set-up installs
// (scripts/fonts.py), so that a family that is not installed, or a generic
// one, is the same font the text module sets, on any machine.
//
//   const browser = await openBrowser();        // checks Chromium, writes the font configuration
//   const html = await browser.dumpDom(file);   // the page's DOM after its scripts ran
//   browser.version                             // "Chromium 156.0.8078.149", to keep beside results
//   browser.close();
//
// Chromium is not needed by the tests, only to record: bash scripts/setup.sh --record.
import { execFile, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');

// The environment Chromium records in: Vexa's font configuration over only
// the set-up's font files, written under `folder`.
export function recordingEnvironment(folder) {
  const fontConf = execFileSync('python3', [join(root, 'scripts', 'fonts.py'), 'conf', join(folder, 'fonts')], {
    encoding: 'utf8',
  }).trim();
  return { ...process.env, FONTCONFIG_FILE: fontConf };
}

export async function openBrowser({ workers = 2 } = {}) {
  const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
  if (!existsSync(chromium)) {
    throw new Error(`${chromium} is missing: install it with bash scripts/setup.sh --record`);
  }
  const version = execFileSync(chromium, ['--version'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] })
    .trim()
    .replace(/ built on .*$/, '');
  const work = mkdtempSync(join(tmpdir(), 'vexa-chromium-'));
  const env = recordingEnvironment(work);
  const fontConf = env.FONTCONFIG_FILE;
  let profiles = 0;
  const idle = [];

  function run(file, profile) {
    const args = [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      `--user-data-dir=${profile}`, '--window-size=4000,3000', '--force-device-scale-factor=1',
      '--hide-scrollbars', '--dump-dom', `file://${file}`,
    ];
    return new Promise((resolve, reject) => {
      execFile(chromium, args, { env, maxBuffer: 64 << 20, timeout: 60000 }, (error, stdout) => {
        if (error) reject(error);
        else resolve(stdout);
      });
    });
  }

  return {
    version,
    fontConf,
    workers,
    // One Chromium per call; a profile folder is reused by one call at a time.
    async dumpDom(file) {
      const profile = idle.pop() || join(work, `profile-${profiles++}`);
      try {
        return await run(file, profile);
      } finally {
        idle.push(profile);
      }
    },
    close() {
      rmSync(work, { recursive: true, force: true });
    },
  };
}
