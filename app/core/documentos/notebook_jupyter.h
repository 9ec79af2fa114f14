#pragma once

// Jupyter notebooks (nbformat 4 and later) read as a listing of cells for a model and
// edited cell by cell, keeping the file's key order, indentation and final line feed.
// Failures are json::ErroDeFormato with a sentence for the model.

#include "core/base/json.h"

#include <QString>
#include <QStringList>
#include <optional>

class NotebookJupyter {
public:
    // Lines kept of one output, and characters kept of those lines.
    static constexpr int kLinhasDaSaida = 6;
    static constexpr int kCaracteresDaSaida = 400;

    static NotebookJupyter ler(const QString& texto);

    // "[Notebook Jupyter com N célula(s)…]" and each cell with its source and a short summary
    // of its outputs.
    QString renderizar() const;
    // Entries of "cells", corrupted ones included.
    int quantidade() const;
    QString fonteDe(int numero) const;
    void substituir(int numero, const QString& fonte, const std::optional<QString>& tipo = std::nullopt);
    void inserir(std::optional<int> posicao, const QString& fonte, const std::optional<QString>& tipo = std::nullopt);
    QString remover(int numero);
    QString serializar() const;

    static Json dividirFonte(const QString& texto);
    static QString juntarFonte(const Json* fonte);

private:
    NotebookJupyter() = default;
    Json& _celulas();
    const Json& _celulas() const;
    Json& _celula(int numero);
    static void _conferirIndice(int numero, int limite);
    static std::optional<QString> _tipoValido(const std::optional<QString>& tipo);
    static void _ajustarAoTipo(Json& celula, const QString& tipo);
    QString _idNovo() const;
    bool _exigeId() const;
    static QString _resumirSaida(const Json& saida);

    Json _raiz;
    QString _indentacao = u" "_qs;
    bool _terminaEmLinha = false;
};
