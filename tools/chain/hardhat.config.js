// A plain local development chain; the defaults serve.
module.exports = {};
