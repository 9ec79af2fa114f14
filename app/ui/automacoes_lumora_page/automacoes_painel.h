#pragma once

// The automations panel: the scheduled prompts of this device, with their schedule, their
// conversation and how the last run went; each is switched, run now, edited or deleted, and
// new ones are made for the conversation open at the time, from a quick request, from one of
// the recommended templates or from an empty form. It searches and filters them (all, active,
// paused), soonest first. With "Todas as conversas" on it lists every automation, else those
// of the open conversation (the tasks side panel of a conversation opens it so, its
// conversation being the open one). It keeps no copy of the list: every redraw reads the
// manager, and only the cards whose automation changed are built again.

#include "core/automacoes/automacoes.h"
#include "ui/automacoes_lumora_page/dialogo_de_automacao.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QAction;
class QBoxLayout;
class QCheckBox;
class QFrame;
class LinhaDeEstado;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

enum class FiltroAutomacao { todas, ativas, pausadas };

namespace automacoes_painel {

// Every automation with `todas`; else those of the trimmed conversation id (none for a blank one).
QList<Automacao> automacoesVisiveisParaConversa(const QList<Automacao>& lista, const QString& conversaId,
                                                bool todas);
// Those of `lista` whose title and instruction hold `busca` (any case) and that pass the
// filter, soonest next run first.
QList<Automacao> filtrar(QList<Automacao> lista, const QString& busca, FiltroAutomacao filtro);
// The card's state colour: amber while running, green for "terminou", the error colour for a
// state with "falhou", else the muted text colour.
QColor corDoEstado(const Automacao& automacao);

} // namespace automacoes_painel

class AutomacoesPainel : public QWidget {
    Q_OBJECT
public:
    // `conversaAtual`: the open conversation's id (empty: none); `nomeDaConversa`: a
    // conversation's title for the rows (empty when unknown).
    // `motores`: the editor's engine menu (none: the conversation's own engine only).
    AutomacoesPainel(Automacoes& automacoes, std::function<QString()> conversaAtual,
                     std::function<QString(const QString&)> nomeDaConversa, bool todas = true,
                     QWidget* pai = nullptr, std::function<QList<EntradaDoMotor>()> motores = {});

    // Opens the editor (tests drive it) on an automation to edit, or for a new one from a
    // template or a quick request's text: what it gave, or none when cancelled.
    std::function<std::optional<DadosDaAutomacao>(QWidget*, const std::optional<Automacao>&,
                                                  const std::optional<ModeloAutomacao>&, const QString&)>
        abrirEditor;
    // Asks "Excluir automação?"; true deletes (tests answer it).
    std::function<bool(QWidget*)> confirmarExclusao;

    // A new automation for the open conversation, from a template and a first instruction.
    void nova(const std::optional<ModeloAutomacao>& modelo = std::nullopt,
              const QString& instrucaoInicial = {});
    // The quick request's text in the editor; the field is emptied whatever the answer.
    void pedidoRapido();
    void editar(const QString& id);
    void executarAgora(const QString& id);
    // Asks first; only a yes deletes.
    void excluir(const QString& id);
    void definirAtiva(const QString& id, bool ativa);
    void mostrarTodas(bool todas);
    void definirFiltro(FiltroAutomacao filtro);
    QString textoDoEstado() const { return _ultimoEstado; }
    // The ids of the shown cards, in order.
    QStringList idsVisiveis() const;

    // "Todos os dias · 05/03 09:07" (local time); every N minutes shows "A cada N min".
    static QString resumoDaAgenda(const Automacao& automacao);
    // The last run's state as the person reads it ("Terminou", "Falhou ao iniciar", …).
    static QString nomeDoEstado(const QString& ultimoEstado);

protected:
    void resizeEvent(QResizeEvent* evento) override;
    void changeEvent(QEvent* evento) override;
    void showEvent(QShowEvent* evento) override;

private:
    void _montar();
    void _pintarIcones();
    void _montarModelos();
    QFrame* _cartao(const Automacao& automacao);
    void _mostrar(const QString& texto, bool erro);
    // Runs one change and shows its refusal.
    void _mudar(std::function<QCoro::Task<>()> mudanca);
    QString _conversaParaNovas() const;

    Automacoes& _automacoes;
    std::function<QString()> _conversaAtual;
    std::function<QString(const QString&)> _nomeDaConversa;
    std::function<QList<EntradaDoMotor>()> _motores;
    bool _todas = true;
    FiltroAutomacao _filtro = FiltroAutomacao::todas;
    QBoxLayout* _cabeca = nullptr;
    QCheckBox* _interruptorTodas = nullptr;
    QPushButton* _nova = nullptr;
    QLineEdit* _pedido = nullptr;
    QAction* _iconeDoPedido = nullptr;
    QAction* _iconeDaBusca = nullptr;
    QAction* _limparBusca = nullptr;
    bool _repintura = false;
    bool _mostrado = false;
    QVBoxLayout* _colunaDosModelos = nullptr;
    QToolButton* _agendar = nullptr;
    QToolButton* _recomendado = nullptr;
    QWidget* _modelos = nullptr;
    QList<QToolButton*> _usarModelo;
    QLabel* _contagem = nullptr;
    QLineEdit* _busca = nullptr;
    QList<QPushButton*> _filtros;
    LinhaDeEstado* _estado = nullptr;
    QVBoxLayout* _lista = nullptr;
    QWidget* _vazio = nullptr;
    // The shown cards by id, with what they were built from.
    struct CartaoMontado {
        QPointer<QFrame> cartao;
        QByteArray assinatura;
    };
    QHash<QString, CartaoMontado> _cartoes;
    QString _ultimoEstado;
};
