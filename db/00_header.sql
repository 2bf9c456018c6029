/* Database definition of the ticket-sales system. Files run in name order. */
