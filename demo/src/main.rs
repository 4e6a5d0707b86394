//! A small program whose instrumented functions print their spans and events.
//!
//! Run it with `cargo run -p ombrel-demo`; the tree goes to stderr.

use ombrel::test_support::block_on;
use ombrel::{event, span, Level};

/// A parsed order line.
#[derive(Debug, Clone)]
struct Order {
    item: String,
    quantity: u32,
}

/// Parses `item x quantity`.
#[ombrel::instrument(err)]
fn parse_order(line: &str) -> Result<Order, String> {
    let (item, quantity) = line
        .split_once(" x ")
        .ok_or_else(|| format!("missing ` x ` in {line:?}"))?;
    let quantity = quantity
        .trim()
        .parse()
        .map_err(|e| format!("bad quantity {quantity:?}: {e}"))?;
    event!(Level::DEBUG, item, quantity, "parsed");
    Ok(Order {
        item: item.trim().to_owned(),
        quantity,
    })
}

/// A store with prices in cents.
struct Store {
    name: &'static str,
}

impl Store {
    /// The price of an order.
    #[ombrel::instrument(skip(self), fields(store = self.name), ret)]
    fn price(&self, order: &Order) -> u64 {
        let unit = match order.item.as_str() {
            "apple" => 30,
            "bread" => 250,
            _ => 100,
        };
        unit * u64::from(order.quantity)
    }
}

/// Pretends to ship an order, yielding once as if it waited for I/O.
#[ombrel::instrument(level = "info", fields(order.item = %order.item))]
async fn ship(order: Order, priority: bool) -> u32 {
    ombrel::test_support::yield_now().await;
    event!(Level::INFO, priority, "shipped");
    order.quantity
}

fn main() {
    let _printer = ombrel::printer::install(Level::DEBUG);
    let store = Store {
        name: "corner shop",
    };

    // A hand-written span around the whole run, so that the tree shows even where the
    // attribute adds nothing.
    let run = span!(Level::INFO, "run", store = store.name, lines = 3);
    let _run = run.enter();
    for line in ["apple x 4", "bread x 1", "cheese"] {
        let handle = span!(Level::INFO, "line", text = line);
        let _line = handle.enter();
        match parse_order(line) {
            Ok(order) => {
                let cents = store.price(&order);
                event!(Level::INFO, cents, "priced");
                let shipped = block_on(ship(order.clone(), cents > 500));
                event!(Level::DEBUG, shipped, order = ?order);
            }
            Err(error) => event!(Level::WARN, error = %error, "skipped"),
        }
    }
}
