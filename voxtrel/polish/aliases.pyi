"""Short aliases (M1 to M5) of the model identifiers, for log lines."""



def model_alias(model_id: str) -> str: ...

def log_aliases(text: str) -> str: ...
