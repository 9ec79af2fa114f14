#include "ui/arquivos/image_viewer.h"

#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "ui/mensagem/aviso_no_topo.h"
#include "ui/mensagem/midias_da_mensagem.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

QString caminhoLocal(const QString& origem) {
    const QUrl url(origem);
    if (url.isLocalFile()) return url.toLocalFile();
    if (QFileInfo(origem).isAbsolute()) return origem;
    return {};
}

QString nomeSugerido(const QString& nome, const QString& mime) {
    const QString ultimo = nome.section(u'/', -1).trimmed();
    if (!ultimo.isEmpty()) return ultimo;
    const QString extensao = QMimeDatabase().mimeTypeForName(mime).preferredSuffix();
    return u"lumora-"_s + QString::number(relogio::agoraMs()) +
           (extensao.isEmpty() ? QString() : u"."_s + extensao);
}

void avisar(const QPointer<QWidget>& tela, const DescricaoDoAviso& aviso) {
    if (!tela) return;
    AvisoNoTopo::esconderAvisos();
    AvisoNoTopo::avisarNoTopo(tela, aviso);
}

enum class Fim { salvo, cancelado, semOrigem, falhou };

Fim salvarCopia(const QPointer<QWidget>& tela, const QString& origem, const QString& mime,
                const QString& nome, QString& destinoEscolhido) {
    const QString local = caminhoLocal(origem);
    if (local.isEmpty() || !QFileInfo(local).isFile()) return Fim::semOrigem;
    const QString sugerido = nomeSugerido(nome, mime);
    const auto& ondeSalvar = ServicosDasMidias::instance().ondeSalvar;
    std::optional<QString> destino;
    if (ondeSalvar) {
        destino = ondeSalvar(tela, sugerido);
    } else {
        const QString escolhido =
            QFileDialog::getSaveFileName(tela, idioma::t(u"Salvar arquivo"_s), sugerido);
        if (!escolhido.isEmpty()) destino = escolhido;
    }
    if (!destino) return Fim::cancelado;
    if (QFileInfo(*destino).absoluteFilePath() == QFileInfo(local).absoluteFilePath()) {
        destinoEscolhido = *destino;
        return Fim::salvo;
    }
    QFile::remove(*destino);
    if (!QFile::copy(local, *destino)) return Fim::falhou;
    destinoEscolhido = *destino;
    return Fim::salvo;
}

bool concluir(const QPointer<QWidget>& tela, Fim fim, const QString& destino, const QString& falha) {
    if (fim == Fim::cancelado) return false;
    if (fim != Fim::salvo) {
        avisar(tela, DescricaoDoAviso::deTexto(falha));
        return false;
    }
    DescricaoDoAviso aviso = DescricaoDoAviso::deTexto(idioma::t(u"Arquivo salvo"_s) + u": "_s + destino);
    aviso.duracaoMs = 2000;
    avisar(tela, aviso);
    return true;
}

} // namespace

namespace image_viewer {

QCoro::Task<bool> baixarArquivo(QWidget* contexto, QString origem, QString mime, QString nome) {
    QPointer<QWidget> tela = contexto;
    QString destino;
    const Fim fim = salvarCopia(tela, origem, mime, nome, destino);
    co_return concluir(tela, fim == Fim::semOrigem ? Fim::falhou : fim, destino,
                       idioma::t(u"Não consegui salvar o arquivo"_s));
}

QCoro::Task<bool> compartilharArquivo(QWidget* contexto, QString origem, QString mime, QString nome) {
    QPointer<QWidget> tela = contexto;
    QString destino;
    const Fim fim = salvarCopia(tela, origem, mime, nome, destino);
    const QString falha = fim == Fim::semOrigem ? idioma::t(u"Não consegui compartilhar o arquivo"_s)
                                                : idioma::t(u"Não consegui salvar o arquivo"_s);
    co_return concluir(tela, fim, destino, falha);
}

} // namespace image_viewer
