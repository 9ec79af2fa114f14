/*
 * Builds the popup menu of one file and runs the chosen action as a detached coroutine. Each
 * action first awaits the file's local path, then opens, copies or reveals that file. The store's
 * account generation, taken at the start, is compared again after the waits, so an action begun
 * under one account stops quietly once it changes. Failures and exceptions end in one shared
 * notice, shown only while the context widget is alive.
 */
#include "ui/navegacao/menu_arquivo_desktop.h"

#include "core/base/assincrono.h"
#include "core/documentos/documentos.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "plataforma/abrir_externo.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/dialogos_da_gaveta.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace menu_arquivo_desktop {

namespace {

enum class Acao { abrir, salvarComo, copiar, mostrar };

// Reveals the file in the file manager; the folder opens when no file manager answers.
bool mostrarNaPasta(const QString& caminho) {
    QDBusMessage pedido =
        QDBusMessage::createMethodCall(u"org.freedesktop.FileManager1"_s, u"/org/freedesktop/FileManager1"_s,
                                       u"org.freedesktop.FileManager1"_s, u"ShowItems"_s);
    // ShowItems expects a list of URIs, not plain paths, followed by a startup id; the order of
    // the two arguments matters.
    pedido << QStringList{QUrl::fromLocalFile(caminho).toString()} << QString();
    // This blocks the calling thread for at most 3 seconds. An error or a timeout is not a
    // ReplyMessage, so both lead to the folder fallback below.
    const QDBusMessage resposta = QDBusConnection::sessionBus().call(pedido, QDBus::Block, 3'000);
    if (resposta.type() == QDBusMessage::ReplyMessage) return true;
    return abrir_externo::abrir(QUrl::fromLocalFile(QFileInfo(caminho).absolutePath()));
}

// A file of a type that can run programs (or one without an extension) opens only after a yes.
QCoro::Task<bool> confirmarExecutavel(QPointer<QWidget> contexto, QString nome) {
    if (!contexto) co_return false;
    QList<dialogos_da_gaveta::BotaoDoDialogo> botoes{
        {idioma::t(u"Cancelar"_s), std::nullopt, u"cancelar"_s, false, false},
        {idioma::t(u"Abrir"_s), QVariant(true), u"abrir"_s, false, true}};
    const QString corpo =
        idioma::t(u"“{nome}” é de um tipo que pode executar programas neste computador. Abra só se "
                  u"confiar em quem o enviou."_s)
            .replace(u"{nome}"_s, nomeParaSalvar(nome));
    auto perguntando = dialogos_da_gaveta::perguntar(contexto, idioma::t(u"Abrir este arquivo?"_s), corpo,
                                                     std::move(botoes));
    // Only an answer holding true counts as yes; Cancel carries no value, so it ends as false.
    const std::optional<QVariant> resposta = co_await std::move(perguntando);
    co_return resposta && resposta->toBool();
}

// The parameters are copies because the coroutine can outlive the menu that started it, except the
// store, which must live until the action ends.
QCoro::Task<> executar(QPointer<QWidget> contexto, QString nome, Caminho caminho, Acao acao,
                       const Store& store) {
    const qint64 geracao = store.geracaoContaLocal();
    bool ok = false;
    try {
        auto busca = caminho();
        const QString arquivo = co_await std::move(busca);
        if (store.geracaoContaLocal() != geracao) co_return;
        // Throwing sends an empty path or a vanished file to the same notice as any other failure.
        if (arquivo.isEmpty() || !QFileInfo::exists(arquivo)) throw std::runtime_error("arquivo ausente");
        switch (acao) {
        case Acao::abrir: {
            // The type test looks at the resolved file, not at the name shown in the menu.
            if (!Documentos::permitidoNaBiblioteca(arquivo)) {
                auto perguntando = confirmarExecutavel(contexto, nome);
                const bool sim = co_await std::move(perguntando);
                // A refusal returns here and so skips the failure notice. The widget and the
                // account are checked again because either may have gone while the question was
                // open.
                if (!sim || !contexto || store.geracaoContaLocal() != geracao) co_return;
            }
            ok = abrir_externo::abrir(QUrl::fromLocalFile(arquivo));
            break;
        }
        case Acao::salvarComo: {
            const QString destino =
                QFileDialog::getSaveFileName(contexto, idioma::t(u"Salvar como"_s), nomeParaSalvar(nome));
            // The dialog runs its own event loop, so the account can change meanwhile. Cancelling
            // gives an empty path and ends without a notice.
            if (destino.isEmpty() || store.geracaoContaLocal() != geracao) co_return;
            QFile::remove(destino);
            ok = QFile::copy(arquivo, destino);
            if (ok && contexto) AvisoNoTopo::avisarNoTopo(contexto, idioma::t(u"Arquivo salvo"_s));
            break;
        }
        case Acao::copiar: {
            auto* dados = new QMimeData;
            // The clipboard receives a reference to the file, not its contents, so a later paste
            // still needs the file at this path.
            dados->setUrls({QUrl::fromLocalFile(arquivo)});
            QGuiApplication::clipboard()->setMimeData(dados);
            ok = true;
            break;
        }
        case Acao::mostrar:
            ok = mostrarNaPasta(arquivo);
            break;
        }
    } catch (...) {
        ok = false;
    }
    if (!ok && contexto)
        AvisoNoTopo::avisarNoTopo(contexto,
                                  idioma::t(u"Não foi possível concluir esta ação. Tente de novo."_s));
}

} // namespace

// Keeps only what follows the last slash: "a/b/nota.pdf" gives "nota.pdf", while "pasta/" leaves
// nothing and becomes "arquivo".
QString nomeParaSalvar(const QString& nome) {
    const QString base = QFileInfo(nome).fileName();
    return base.isEmpty() ? u"arquivo"_s : base;
}

QMenu* menuArquivoDesktop(QWidget* contexto, QPoint naTela, QString nome, Caminho caminho,
                          const Store& store) {
    auto* menu = new QMenu(contexto);
    menu->setObjectName(u"menu-arquivo-desktop"_s);
    // Closing the menu deletes it, so the returned pointer must not be kept beyond that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // A file name from outside: its '&' marks no shortcut.
    menu->setTitle(componentes::textoDeBotao(nome));
    menu->setToolTipsVisible(true);
    QAction* titulo = menu->addSection(componentes::textoDeBotao(nome));
    Q_UNUSED(titulo);
    QPointer<QWidget> dono = contexto;
    const auto acao = [&](const QString& texto, const QString& id, Acao a) {
        QAction* item = menu->addAction(texto);
        item->setObjectName(id);
        // The slot runs after this function has returned, hence the copies; the store is held by
        // reference and must outlive the menu.
        QObject::connect(item, &QAction::triggered, menu, [dono, nome, caminho, a, &store] {
            assincrono::soltar(executar(dono, nome, caminho, a, store), u"[arquivos] menu: "_s);
        });
    };
    acao(idioma::t(u"Abrir"_s), u"arquivo-abrir"_s, Acao::abrir);
    acao(idioma::t(u"Salvar como"_s), u"arquivo-salvar-como"_s, Acao::salvarComo);
    acao(idioma::t(u"Copiar arquivo"_s), u"arquivo-copiar"_s, Acao::copiar);
    acao(idioma::t(u"Mostrar na pasta"_s), u"arquivo-mostrar"_s, Acao::mostrar);
    // popup returns at once, unlike exec, so the caller gets a menu that is still open.
    menu->popup(naTela);
    return menu;
}

} // namespace menu_arquivo_desktop
