#pragma once

// Process-wide counters of what the answers' selection containers do, so an automatic
// problem report about an error of the selection machinery can say what the containers
// were doing. Every value stays within 0 and 1,000,000. Interface thread only.

#include <QMap>
#include <QString>
#include <optional>

class DiagnosticoDeSelecao;

// The counters of one run (the diagnostics the root keeps, core/diagnostico/diagnosticos_do_processo.h).
class ContadoresDaSelecao {
public:
    void abriuDelegado();
    void fechouDelegado();
    void iniciouLimpeza(int pecas);
    void terminouLimpeza(int pecas, bool concluida);
    DiagnosticoDeSelecao fotografar() const;

private:
    int _delegadosAtivos = 0;
    int _limpezasIniciadas = 0;
    int _limpezasEmAndamento = 0;
    int _limpezasConcluidas = 0;
    int _limpezasComFalha = 0;
    int _filhosUltimoInicio = 0;
    int _filhosUltimoFim = 0;
};

// The calls below reach the counters of the process's diagnostics as they are at the moment of
// the call (none before the root installs them: nothing is counted, every counter reads 0).
class DiagnosticoDeSelecao {
public:
    // "delegados_ativos", "limpezas_iniciadas", "limpezas_em_andamento", "limpezas_concluidas",
    // "limpezas_com_falha", "filhos_ultimo_inicio", "filhos_ultimo_fim".
    QMap<QString, int> contadores;

    static void abriuDelegado();
    static void fechouDelegado();
    static void iniciouLimpeza(int pecas);
    static void terminouLimpeza(int pecas, bool concluida);

    // The seven counters now.
    static DiagnosticoDeSelecao fotografar();
    // A snapshot when the error is one the selection machinery raises (its stack passes
    // through the selectable region or the selectable text), else none.
    static std::optional<DiagnosticoDeSelecao> paraFalha(const QString& erro,
                                                         const std::optional<QString>& pilha);
};
