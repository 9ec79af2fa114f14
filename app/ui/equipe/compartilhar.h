#pragma once

// Sharing a personal AI conversation: with a few chosen people (at most 4 counting oneself,
// outsiders by e-mail invitation) or inside one of one's teams. The with-whom dialog answers
// where it goes; the flow sends the room with the conversation's history, invites the
// outsiders, links the conversation to the new room and opens it as the shared chat. An
// already shared conversation opens its people instead.

#include "core/base/json.h"
#include "core/registros/models.h"
#include "core/registros/models_provedor.h"
#include "equipe/equipe_estado.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class CaixaDaEquipe;
class ChatCompartilhado;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace compartilhar {

inline constexpr int kMaximoNoPessoal = 4;

struct DestinoDoCompartilhar {
    std::optional<QString> equipeId; // none: a personal share
    QString equipeNome;
    QStringList membros; // a team's chosen people; empty for the whole team
    QStringList pessoas; // known people of a personal share, in marking order
    QStringList emails;  // outsiders to invite
    bool operator==(const DestinoDoCompartilhar&) const = default;
};

struct ServicosDoCompartilhar {
    CaixaDaEquipe& caixa;
    ChatCompartilhado& compartilhado;
    EquipeEstado& estado;
    std::function<QCoro::Task<QList<Message>>(QString)> lerMensagens;
    // The account's sync provider, whose model the room may name.
    std::function<std::optional<ProviderProfile>()> perfilDeSync;
    // Opens the room's shared chat from the screen.
    std::function<QCoro::Task<>(QWidget*, QString)> abrirChat;
    // The people screen of an already shared room; without it such a conversation does nothing.
    std::function<QCoro::Task<>(QWidget*, Json)> abrirPessoas;
};

// Teams are offered to the account and one of them is active.
bool podeCompartilharComEquipe(const EquipeEstado& estado);
// Someone is signed in with an e-mail.
bool podeAdicionarPessoas(const std::optional<QString>& email);

// The with-whom dialog (520 × 680 at most): none when cancelled or dismissed.
QCoro::Task<std::optional<DestinoDoCompartilhar>>
escolherComQuem(QWidget* contexto, EquipeEstado& estado, bool preferirEquipe = false, bool soEquipe = false);

QCoro::Task<> compartilharConversa(QWidget* contexto, Conversation conversa, ServicosDoCompartilhar servicos,
                                   bool preferirEquipe = false);

// The dialog's body, driven by tests through its controls' keys.
class SeletorComQuem : public QWidget {
    Q_OBJECT
public:
    SeletorComQuem(QList<ResumoEquipe> equipes, QString eu, bool preferirEquipe, bool soEquipe,
                   std::function<void(std::optional<DestinoDoCompartilhar>)> fechar, QWidget* pai = nullptr);

    const std::optional<QString>& escolha() const { return _escolha; }
    int noPessoal() const { return int(_marcados.size() + _emails.size()) + 1; }
    const std::optional<QString>& erro() const { return _erro; }
    void _escolher(const QString& opcao);
    void _adicionarEmail();
    void _confirmar();
    QCoro::Task<> _carregarConhecidos();

private:
    QCoro::Task<> _carregarMembros(QString equipeId);
    void _reconstruir();
    QWidget* _cartao(const QString& opcao, const QString& titulo, const QString& subtitulo,
                     const QString& icone, const QColor& cor);
    QWidget* _pessoa(const Json& p, bool desativavel);
    void _marcar(const QString& id, bool marcado);

    QList<ResumoEquipe> _equipes;
    QString _eu;
    bool _soEquipe = false;
    std::function<void(std::optional<DestinoDoCompartilhar>)> _fechar;
    std::optional<QString> _escolha;
    QMap<QString, QList<Json>> _membrosPorEquipe;
    QStringList _marcados;
    QList<Json> _conhecidos;
    QStringList _emails;
    QString _textoDoEmail;
    std::optional<QString> _erro;
    QVBoxLayout* _lista = nullptr;
    QWidget* _conteudo = nullptr;
    QLabel* _rotuloDoErro = nullptr;
    QPushButton* _botaoConfirmar = nullptr;
};

} // namespace compartilhar
