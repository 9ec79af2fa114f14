#pragma once

// The summary panel of a conversation: its automatic summary ("Pontos da conversa"), the web
// sources its answers cited and the images sent or made in it. The summary is made and kept by
// the conversation list; the panel asks for it once per conversation and shows what the list
// holds, redrawing on every change of the list or of the open conversation while it is shown.

#include "core/app_state/servicos.h"
#include "core/registros/models.h"
#include "ui/base/servicos_da_interface.h"

#include <QUrl>

#include <QHash>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace resumo_painel {

// The cited sources, messages in order and sources in order: a source with an empty link is
// left out, and a link (compared as exact text) is kept once, with its first source.
QList<WebSource> fontes(const QList<Message>& mensagens);
// The local paths of every image part, messages in order and parts in order; a part without a
// local path (kept only in the cloud) is left out, the same file may come more than once.
QStringList imagens(const QList<Message>& mensagens);
// What a source's second line shows: the link's host, empty for an address without host,
// the whole link when it is not an address.
QString hostDoLink(const QString& link);
// The address a tapped source opens: only an http or https address with a host; none for
// anything else (file:, javascript:, custom handlers), which never reaches the desktop.
std::optional<QUrl> enderecoParaAbrir(const QString& link);

} // namespace resumo_painel

class ResumoPainel : public QWidget {
    Q_OBJECT
public:
    // `mensagens` gives the messages to work on (a mosaic panel's, even when it has none);
    // absent, the open conversation's. `conversaId` absent: the open conversation's.
    explicit ResumoPainel(std::function<QList<Message>()> mensagens = {},
                          std::optional<QString> conversaId = std::nullopt,
                          ListaDeConversas& lista = servicos::lista(),
                          const ConversaAberta& aberta = servicos::conversaAberta(), QWidget* pai = nullptr,
                          tema::Avisos& avisos = servicos_ui::avisos());
    ~ResumoPainel() override;

    // The host gives another conversation: its summary is asked for.
    void definirConversa(std::optional<QString> conversaId);
    // The messages the host gives changed: drawn again while shown.
    void mensagensMudaram() { _mudou(); }
    QString conversaId() const;
    // How many summaries this panel asked for.
    int pedidosDeResumo() const { return _pedidos; }
    // Opens a cited link in the external browser when it may be opened (enderecoParaAbrir);
    // false when refused or when the desktop did not take it.
    static bool abrirFonte(const QString& link);

protected:
    void showEvent(QShowEvent* evento) override;

private:
    QList<Message> _mensagens() const;
    void _garantirResumo();
    void _mudou();
    void _desenhar();

    std::function<QList<Message>()> _fonteDasMensagens;
    std::optional<QString> _conversaId;
    ListaDeConversas& _lista;
    const ConversaAberta& _aberta;
    QVBoxLayout* _coluna = nullptr;
    QWidget* _corpo = nullptr;
    // What the last drawing showed; the same is not drawn again (the list notifies while
    // an answer streams).
    QString _desenhado;
    // Thumbnails already cut, by path (a file that could not be read: a null pixmap).
    QHash<QString, QPixmap> _miniaturas;
    bool _ouvindo = false;
    // The conversation whose summary was last asked for.
    std::optional<QString> _pedidoPara;
    int _pedidos = 0;
};
