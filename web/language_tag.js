// Gives the page a language tag that Intl accepts, before the plotting library reads it.
//
// Why it is shaped so: uPlot makes a number formatter for navigator.language
// as its script loads, and Intl refuses some tags that browsers report, such
// as "C" from WebKitGTK under LANG=C; uPlot would then throw, and the page
// after it would never start. So this script runs first and, only for a tag
// that Intl refuses, shows the page a plain "en" instead. The page formats
// every number it shows itself (words.js, plot_data.js), one fixed way in
// every language.
'use strict';

try {
  new Intl.NumberFormat(navigator.language);
} catch (error) {
  Object.defineProperty(navigator, 'language', {value: 'en', configurable: true});
}
