#pragma once

// A companion's panel: its figure with its alert, name and status, personalisation, and its
// cards: where its routines run, the Google services the account granted with ready-made
// routines, its goals, routines, released folders, recent activity, results and logbook.
// It keeps nothing of the companion: it is drawn again at every change of the state, and
// every change goes through a state operation, its failure told in a short notice. Also the
// conversation header's button that opens that panel over the window.

#include "ui/sinapses/personalizar.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QToolButton>
#include <QWidget>

class QVBoxLayout;

namespace sinapse_page {

class PainelDaSinapse : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAtividades = 20;
    static constexpr int kTarefas = 10;

    PainelDaSinapse(QString sinapseId, ServicosDaPersonalizacao servicos = {}, QWidget* pai = nullptr);
    const QString& sinapseId() const { return _sinapseId; }

    // Runs a change; a failure shows the one failure text in a notice (never passed on).
    QCoro::Task<> acao(std::function<QCoro::Task<>()> trabalho);
    // The routine editor (none: a new routine), then the save of what it closed with.
    QCoro::Task<> editarRotina(std::optional<RotinaDaSinapse> rotina);
    QCoro::Task<> menuDaRotina(RotinaDaSinapse rotina, QPoint global);
    QCoro::Task<> menuDaPasta(QString pasta, QPoint global);
    QCoro::Task<> adicionarPasta();
    QCoro::Task<> procurarNoDrive();
    QCoro::Task<> conectarGoogle();
    // The flags shown for the signed-in account, none while they are looked up.
    std::optional<ContasConectadas> contasDaConta() const;
    // This computer's device id (none without a scheduler).
    QString aparelho() const;

    // The ready-made routines, with their translated titles and instructions.
    static RotinaDaSinapse rotinaDosEmails();
    static RotinaDaSinapse rotinaDaAgenda();

private:
    void _montar();
    QWidget* _cartao(const QString& titulo, QList<QWidget*> filhos, std::function<void()> adicionar = {});
    QWidget* _computadores();
    QWidget* _contasConectadas(const Zerudad& sinapse);
    QWidget* _objetivos(const Zerudad& sinapse);
    QWidget* _rotinas(const Zerudad& sinapse);
    QWidget* _pastas(const Zerudad& sinapse);
    QWidget* _analise(const Zerudad& sinapse);
    QWidget* _atividade(const Zerudad& sinapse);
    QWidget* _resultados(const Zerudad& sinapse);
    QWidget* _diario(const Zerudad& sinapse);
    QCoro::Task<> _buscarContas(QString conta);
    QCoro::Task<> _pedirObjetivo();
    void _soltar(QCoro::Task<> tarefa);

    QString _sinapseId;
    ServicosDaPersonalizacao _servicos;
    QVBoxLayout* _coluna = nullptr;
    // One lookup per account, kept across redraws; dropped to read again.
    QHash<QString, ContasConectadas> _contas;
    QSet<QString> _buscando;
    bool _montando = false;
};

// "Detalhes da Zerudad": nothing for a companion the state does not know; else the figure
// with its alert balloon hanging under the button (the sparkles icon while the mascot is
// switched off), opening the panel.
class DetalhesDaSinapse : public QToolButton {
    Q_OBJECT
public:
    DetalhesDaSinapse(QString sinapseId, ServicosDaPersonalizacao servicos = {}, QWidget* pai = nullptr);
    // The floating panel; it closes itself when the window goes.
    QDialog* abrirPainel();

private:
    void _montar();

    QString _sinapseId;
    ServicosDaPersonalizacao _servicos;
};

// Asks for one line (at most 300 characters): the text as typed, none when cancelled.
QCoro::Task<std::optional<QString>> _pedirTexto(QWidget* contexto, QString titulo);

} // namespace sinapse_page
