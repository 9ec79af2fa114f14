#include "ui/navegacao/menu_arquivo_desktop.h"

#include "core/documentos/documentos.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_traduzivel.h"
#include "data/store.h"
#include "ui/mensagem/aviso_no_topo.h"
#include "ui/navegacao/dialogos_da_gaveta.h"
#include "ui/navegacao/menu_com_secoes.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

namespace menu_arquivo_desktop {

namespace {

QVariant identidadePadrao() {
    Store& s = Store::instance();
    if (!s.preferenciasCarregadas()) return QVariantList{QVariant(qint64(0)), QString()};
    return QVariantList{QVariant(s.geracaoContaLocal()), s.chaveDoDonoDasTarefas()};
}

QCoro::Task<std::optional<QString>> salvarPadrao(QWidget* pai, QString sugestao) {
    const QString caminho = QFileDialog::getSaveFileName(pai, idioma::t(QStringLiteral("Salvar como")),
                                                         QDir::home().filePath(sugestao));
    if (caminho.isEmpty()) co_return std::nullopt;
    co_return caminho;
}

bool abrirPadrao(QString caminho) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(caminho));
}

bool copiarPadrao(QString caminho) {
    QClipboard* area = QApplication::clipboard();
    if (!area) return false;
    auto* dados = new QMimeData;
    dados->setUrls({QUrl::fromLocalFile(caminho)});
    area->setMimeData(dados);
    return true;
}

// The file manager shows the file selected (freedesktop FileManager1, the path as one
// argument, never through a shell); without that service, its folder opens.
bool mostrarPadrao(QString caminho) {
    QDBusMessage pedido = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    pedido << QStringList{QUrl::fromLocalFile(caminho).toString()} << QString();
    const QDBusMessage resposta = QDBusConnection::sessionBus().call(pedido, QDBus::Block, 3000);
    if (resposta.type() == QDBusMessage::ReplyMessage) return true;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(caminho).absolutePath()));
}

QCoro::Task<bool> confirmarPadrao(QWidget* contexto, QString nome) {
    QList<dialogos_da_gaveta::BotaoDoDialogo> botoes{
        {idioma::t(QStringLiteral("Cancelar")), std::nullopt, QStringLiteral("cancelar"), false, false},
        {idioma::t(QStringLiteral("Abrir")), QVariant(true), QStringLiteral("abrir"), false, true}};
    auto perguntando = dialogos_da_gaveta::perguntar(
        contexto, idioma::t(QStringLiteral("Abrir este arquivo?")),
        idioma::t(
            QStringLiteral("“{nome}” é de um tipo que pode executar programas neste computador. Abra só se "
                           "confiar em quem o enviou."))
            .replace(QStringLiteral("{nome}"), nome),
        std::move(botoes));
    const std::optional<QVariant> r = co_await std::move(perguntando);
    co_return r && r->toBool();
}

} // namespace

QString nomeSugerido(const QString& exibicao) {
    QString nome = exibicao;
    nome.replace(u'\\', u'/');
    nome = nome.section(u'/', -1).trimmed();
    if (nome.isEmpty() || nome == u"." || nome == u"..") return QStringLiteral("arquivo");
    return nome;
}

QCoro::Task<> menuArquivoDesktop(QWidget* contexto, QPoint global, QString nome,
                                 std::function<QCoro::Task<std::optional<QString>>()> materializar,
                                 OpcoesDoMenuArquivo opcoes) {
    QPointer<QWidget> ctx = contexto;
    const auto identidade = [&opcoes] {
        return opcoes.identidadeAtual ? opcoes.identidadeAtual() : identidadePadrao();
    };
    const QVariant capturada = identidade();
    const auto mesmaConta = [&] {
        if (!ctx) return false;
        if (opcoes.aindaValido && !opcoes.aindaValido()) return false;
        return identidade() == capturada;
    };
    if (!mesmaConta()) co_return;

    SecaoDoMenu secao;
    const auto item = [](const char* rotulo, const char* valor, const char* icone) {
        ItemDoMenu i;
        i.rotulo = idioma::t(QString::fromUtf8(rotulo));
        i.valor = QString::fromLatin1(valor);
        i.icone = QString::fromLatin1(icone);
        return i;
    };
    secao.itens << item(TEXTO_TRADUZIVEL("Abrir"), "abrir", "avancar")
                << item(TEXTO_TRADUZIVEL("Salvar como"), "salvar", "instalar")
                << item(TEXTO_TRADUZIVEL("Copiar arquivo"), "copiar", "copiar")
                << item(TEXTO_TRADUZIVEL("Mostrar na pasta"), "pasta", "pasta");
    auto abrindo = menuComSecoes(contexto, global, {secao});
    const std::optional<QVariant> escolha = co_await std::move(abrindo);
    if (!escolha || !mesmaConta()) co_return;
    const QString valor = escolha->toString();

    const auto falhar = [&] {
        if (ctx && mesmaConta())
            AvisoNoTopo::avisarNoTopo(
                ctx, idioma::t(QStringLiteral("Não foi possível concluir esta ação. Tente de novo.")));
    };
    try {
        auto obtendo = materializar();
        const std::optional<QString> caminho = co_await std::move(obtendo);
        if (!caminho || !QFileInfo::exists(*caminho)) {
            falhar();
            co_return;
        }
        if (!mesmaConta()) co_return;
        if (valor == u"abrir") {
            // A type that can run programs (or one without an extension) waits for a yes.
            if (!Documentos::permitidoNaBiblioteca(*caminho)) {
                const std::function<QCoro::Task<bool>(QWidget*, QString)> confirmar =
                    opcoes.confirmarExecutavel ? opcoes.confirmarExecutavel : confirmarPadrao;
                auto perguntando = confirmar(ctx, nomeSugerido(nome));
                const bool sim = co_await std::move(perguntando);
                if (!sim || !mesmaConta()) co_return;
            }
            const std::function<bool(QString)> abrir =
                opcoes.abrirNoSistema ? opcoes.abrirNoSistema : abrirPadrao;
            const bool abriu = abrir(*caminho);
            if (!abriu) falhar();
        } else if (valor == u"salvar") {
            const std::function<QCoro::Task<std::optional<QString>>(QWidget*, QString)> escolher =
                opcoes.escolherOndeSalvar ? opcoes.escolherOndeSalvar : salvarPadrao;
            auto escolhendo = escolher(ctx, nomeSugerido(nome));
            const std::optional<QString> destino = co_await std::move(escolhendo);
            if (!destino || !ctx || !mesmaConta()) co_return;
            if (QFileInfo::exists(*destino)) QFile::remove(*destino);
            if (!QFile::copy(*caminho, *destino)) falhar();
        } else if (valor == u"copiar") {
            const std::function<bool(QString)> copiar =
                opcoes.copiarArquivo ? opcoes.copiarArquivo : copiarPadrao;
            if (!copiar(*caminho)) falhar();
        } else if (valor == u"pasta") {
            const std::function<bool(QString)> mostrar =
                opcoes.mostrarNaPasta ? opcoes.mostrarNaPasta : mostrarPadrao;
            if (!mostrar(*caminho)) falhar();
        }
    } catch (...) {
        falhar();
    }
}

} // namespace menu_arquivo_desktop
