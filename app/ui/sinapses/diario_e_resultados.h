#pragma once

// Two pieces of a companion's panel: its mission logbook on this computer (the newest five
// rounds, the rest and the summary folded under "Ver todo o diário") and its latest finished
// answers (at most ten, newest first), each read again at every change of the state. A read
// that a newer one overtook is dropped.

#include "ui/sinapses/personalizar.h"

#include <QWidget>

class QVBoxLayout;

class DiarioNoPainel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kVisiveis = 5;

    DiarioNoPainel(QString contaId, QString sinapseId, ServicosDaPersonalizacao servicos = {},
                   QWidget* pai = nullptr);
    // Reads the logbook again and shows it.
    QCoro::Task<> ler();
    bool lendo() const { return _lendo; }

private:
    void _mostrar(const std::optional<CadernoDaSinapse>& caderno, bool falhou);

    QString _contaId;
    QString _sinapseId;
    ServicosDaPersonalizacao _servicos;
    QVBoxLayout* _coluna = nullptr;
    int _geracao = 0;
    bool _lendo = false;
};

class ResultadosDaSinapse : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaisLinhas = 10;

    ResultadosDaSinapse(QString sinapseId, ServicosDaPersonalizacao servicos = {}, QWidget* pai = nullptr);
    QCoro::Task<> ler();
    bool lendo() const { return _lendo; }
    // The rows' titles, newest first.
    QStringList titulos() const;

private:
    void _mostrar(const QList<Message>& mensagens);

    QString _sinapseId;
    ServicosDaPersonalizacao _servicos;
    QVBoxLayout* _coluna = nullptr;
    int _geracao = 0;
    bool _lendo = false;
};
