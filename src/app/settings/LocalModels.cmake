# Local models (Ollama discovery, MLX status), the MLX tab and the flow layout.
