#pragma once

// One folder tree walked for agents through its reader: rule sets of the instruction files
// (AGENTS.md, CLAUDE.md, GEMINI.md, the Codex, Claude and Copilot files, Cursor rules), agent
// definitions and skills of the Claude and Codex tools, and MCP server names in configuration
// files. Read-only, breadth-first, down to 3 levels below the root, within budgets of time
// (30 s), listings (500), files (160), bytes (64 KiB a file, 1 MiB in all), and stopping when
// its owner says so; a walk stopped early returns what it found, flagged partial. Used once.

#include "agentes_encontrados/agente_encontrado.h"
#include "agentes_encontrados/leitores_de_agentes.h"

#include <QCoro/QCoroTask>
#include <functional>

class DescobertaDeAgentes {
public:
    static constexpr qint64 kTempoMs = 30'000;
    static constexpr int kListagens = 500;
    static constexpr int kArquivos = 160;
    static constexpr qint64 kBytesDoArquivo = 65'536;
    static constexpr qint64 kBytesNoTotal = 1'048'576;
    static constexpr int kProfundidade = 3;

    // `leitor` is bound to `projeto`'s path; `continuar` false asks the walk to stop.
    DescobertaDeAgentes(std::function<bool()> continuar, LeitorDeAgentes& leitor, bool mcp, Projeto projeto,
                        bool somentePessoal = false);

    // Runs the walk (once).
    QCoro::Task<ResultadoDescoberta> buscar();
    bool _parar() const;

    // Set by the search's cancellation.
    bool cancelada = false;
    bool limiteAtingido = false;
    qint64 arquivosLidos = 0;
    qint64 bytesLidos = 0;
    qint64 listagens = 0;
    qint64 falhas = 0;

private:
    QCoro::Task<QList<FonteDeRegras>> _projeto(QString caminho, QList<FonteDeRegras> herdadas, bool pessoal);
    QCoro::Task<QList<EntradaDeAgente>> _listar(QString caminho);
    QCoro::Task<std::optional<QString>> _ler(QString caminho);

    std::function<bool()> _continuar;
    LeitorDeAgentes& _leitor;
    bool _mcp;
    Projeto _raiz;
    bool _somentePessoal;
    qint64 _inicioMs = 0;
    QList<AgenteEncontrado> _encontrados;
};
