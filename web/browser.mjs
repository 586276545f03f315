// Debian's chromium, headless, as the page's test and benchmark drive it:
// WebGL through SwiftShader, the only GL there is on these machines.
import puppeteer from 'puppeteer-core';

export function launchChromium(extraArgs = []) {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', ...extraArgs],
  });
}
