#pragma once

// The model sheet: the drop-down in which a person picks the provider and model of a
// conversation (or of the next new chat) and, when the model offers a choice, its
// reasoning level through the reasoning card. The labels and phrases of the reasoning
// levels and the rule on whether a model offers that choice live here too, for the
// composer's own level control.

#include "core/app_state/servicos.h"
#include "core/base/json.h"
#include "core/registros/models.h"
#include "core/registros/models_provedor.h"
#include "ui/base/servicos_da_interface.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace folha_do_modelo {

// The translated label of a known level; "automático" for an empty one; any other text
// with its first character upper-cased.
QString rotuloDoNivelDeRaciocinio(const QString& nivel);
// The translated phrase of a known level, else "".
QString fraseDoNivelDeRaciocinio(const QString& nivel);
// ZU mode is off for the conversation, its model is capable of "raciocinio" and it offers
// more than one level.
bool modeloEscolheRaciocinio(const AjustesDaConversa& ajustes, const std::optional<Conversation>& conversa,
                             const OfertaDeFerramentas& oferta = servicos::ofertaDeFerramentas());
// The badges of a model's information: its "selo", its "plano" and "crédito" for a model
// paid with credits, each once.
QStringList selosDoModelo(const Json& informacao);

using AoEscolherNivel = std::function<QCoro::Task<>(QString)>;

// Opens the sheet anchored at `contexto` (380 wide, at most 580 high) and completes when
// it has closed. Without `aoEscolherNivel` a level goes to the conversation settings' setThinking.
QCoro::Task<> showModelSheet(QWidget* contexto, AoEscolherNivel aoEscolherNivel,
                             std::optional<Conversation> conversa, std::optional<QString> conversaId);

// The debug line of a background refresh that failed (secrets redacted).
QString linhaDaFalhaDeFundo(const QString& falha);

} // namespace folha_do_modelo

// The reasoning card: the displayed level's title, the model's label (a tap expands its
// provider), a reset to the default level and a slider with one stop per level. A drag
// reports one level, at its end, and only when it differs from the current one.
class CartaoDeRaciocinio : public QFrame {
    Q_OBJECT
public:
    explicit CartaoDeRaciocinio(QWidget* pai = nullptr);

    void definir(const QStringList& niveis, const QString& atual, const QString& padrao,
                 const QString& rotuloDoModelo);

    // A text with its first character upper-cased.
    static QString maiuscula(const QString& texto);
    // The position of the current level, 0 when it is not offered.
    int indiceAtual() const;
    // The stop under the thumb while dragging, else the current one (clamped).
    int indiceExibido() const;
    QString nivelExibido() const;
    bool arrastando() const { return _arrastando; }
    QSlider* deslizante() const { return _deslizante; }
    QLabel* titulo() const { return _titulo; }
    QToolButton* restaurar() const { return _restaurar; }

Q_SIGNALS:
    void nivelEscolhido(const QString& nivel);
    void modeloTocado();

private:
    void _redesenhar();
    void _aoMover(int valor);
    void _aoSoltar();

    QStringList _niveis;
    QString _atual, _padrao, _rotuloDoModelo;
    bool _arrastando = false;
    std::optional<int> _indiceArrastado;

    QLabel* _icone = nullptr;
    QLabel* _titulo = nullptr;
    QToolButton* _modelo = nullptr;
    QToolButton* _restaurar = nullptr;
    QSlider* _deslizante = nullptr;
};

// The sheet's body ("seletor-modelo-e-raciocinio"). It asks its drop-down to close with
// `fecharPedido`. It follows the providers, the conversation settings, the open conversation
// and the signed-in account.
class FolhaDoModelo : public QWidget {
    Q_OBJECT
public:
    FolhaDoModelo(folha_do_modelo::AoEscolherNivel aoEscolherNivel, std::optional<Conversation> conversa,
                  std::optional<QString> conversaId, Provedores& provedores = servicos::provedores(),
                  AjustesDaConversa& ajustes = servicos::ajustes(),
                  const ConversaAberta& aberta = servicos::conversaAberta(),
                  const SessaoDaConta& sessao = servicos::sessaoDaConta(), QWidget* pai = nullptr,
                  tema::Avisos& avisos = servicos_ui::avisos(),
                  std::function<Db&()> banco = &servicos::db);

    // ---- State (read by tests)
    const std::optional<QString>& recarregando() const { return _recarregando; }
    const std::optional<QString>& erro() const { return _erro; }
    const QString& busca() const { return _busca; }
    bool buscaVisivel() const { return _buscaVisivel; }
    const QSet<QString>& expandidos() const { return _expandidos; }
    const QSet<QString>& mostrandoTodos() const { return _mostrandoTodos; }
    const std::optional<QString>& nivelEscolhido() const { return _nivelEscolhido; }
    const std::optional<Conversation>& alvo() const { return _alvo; }

    // ---- Actions (the widgets call them; tests may too)
    void alternarBusca();
    void definirBusca(const QString& texto);
    void alternarExpandido(const QString& provedorId);
    void alternarTodos(const QString& provedorId);
    QCoro::Task<> recarregar(ProviderProfile perfil);
    QCoro::Task<> escolherModelo(ProviderProfile perfil, QString modelo);
    QCoro::Task<> escolherNivel(QString nivel);
    // Starts the conversation's reading and the background refreshes of the opening.
    void comecar();

Q_SIGNALS:
    void fecharPedido();

private:
    std::optional<Conversation> _emVista() const;
    QString _modeloDaConversa() const;
    QString _modeloAtual() const;
    QString _nivelMostrado() const;
    void _redesenhar();
    QWidget* _cabecalho();
    QWidget* _secao(const ProviderProfile& perfil, const std::optional<Conversation>& emVista);
    QWidget* _linhaDoModelo(const ProviderProfile& perfil, const QString& modelo, bool escolhido);
    QWidget* _rodape();
    void _atualizarEmSegundoPlano(ProviderProfile perfil);
    void _tocarIndisponivel(const QString& dica);
    void _gerenciarProvedores();
    void _adicionarProvedor();

    Provedores& _provedores;
    AjustesDaConversa& _ajustes;
    const ConversaAberta& _aberta;
    const SessaoDaConta& _sessao;
    // The local database, asked for when the sheet reads its conversation.
    std::function<Db&()> _banco;
    folha_do_modelo::AoEscolherNivel _aoEscolherNivel;
    std::optional<QString> _conversaId;
    std::optional<Conversation> _alvo;
    std::optional<QString> _recarregando;
    std::optional<QString> _erro;
    QString _busca;
    bool _buscaVisivel = false;
    std::optional<QString> _nivelEscolhido;
    QSet<QString> _mostrandoTodos;
    QSet<QString> _expandidos;

    QVBoxLayout* _coluna = nullptr;
    QWidget* _cabecalhoHost = nullptr;
    CartaoDeRaciocinio* _cartao = nullptr;
    QLineEdit* _campoDeBusca = nullptr;
    QLabel* _rotuloErro = nullptr;
    QScrollArea* _lista = nullptr;
};
