// Starts the real executable without a window, with a temporary HOME, and
// finds its MCP endpoint the way a user's client would: the port and token files.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const vexaBin = process.env.VEXA_BIN;
if (!vexaBin) throw new Error('VEXA_BIN must name the vexa executable');

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function startVexa(args = []) {
  const home = mkdtempSync(join(tmpdir(), 'vexa-mcp-'));
  const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, '.config') };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  delete env.VEXA_TOKEN;
  const proc = spawn(vexaBin, ['--headless', ...args], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stdout = '';
  let stderr = '';
  proc.stdout.on('data', (d) => (stdout += d));
  proc.stderr.on('data', (d) => (stderr += d));
  const portFile = join(home, '.vexa', 'mcp-port');
  for (let i = 0; i < 200 && !(existsSync(portFile) && /MCP endpoint at/.test(stdout)); i++) await sleep(50);
  if (!existsSync(portFile)) {
    proc.kill('SIGKILL');
    throw new Error(`no MCP endpoint came up: ${stdout} ${stderr}`);
  }
  const port = Number(readFileSync(portFile, 'utf8'));
  const token = readFileSync(join(home, '.vexa', 'mcp-token'), 'utf8');
  const url = `http://127.0.0.1:${port}/mcp`;
  return {
    home, port, token, url, proc,
    output: () => ({ stdout, stderr }),
    async stop() {
      if (proc.exitCode === null) {
        const done = new Promise((r) => proc.once('exit', r));
        proc.kill('SIGTERM');
        let timer;
        await Promise.race([done, new Promise((r) => (timer = setTimeout(r, 5000)))]);
        clearTimeout(timer);
        if (proc.exitCode === null) proc.kill('SIGKILL');
      }
      rmSync(home, { recursive: true, force: true });
      return proc.exitCode;
    },
  };
}

export const toolNames = ['get_workspace', 'edit_design', 'get_code', 'preview_theme', 'save_document', 'read_guide'];
export const promptNames = ['code-to-design', 'code-sync', 'design-to-code'];
