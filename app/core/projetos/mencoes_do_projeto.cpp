#include "core/projetos/mencoes_do_projeto.h"

#include "core/base/json.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtConcurrent>

using namespace Qt::StringLiterals;

namespace MencoesDoProjeto {

namespace {

MapaDoProjeto varrer(const QString& raiz) {
    MapaDoProjeto mapa;
    mapa.raiz = QDir::cleanPath(raiz);
    const QDir base(mapa.raiz);
    QStringList pendentes{mapa.raiz};
    while (!pendentes.isEmpty() && mapa.arquivos.size() < kMaximoDeArquivos) {
        const QString pasta = pendentes.takeFirst();
        const QFileInfoList entradas = QDir(pasta).entryInfoList(
            QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::DirsLast);
        for (const QFileInfo& e : entradas) {
            // Links are not followed: a map never reaches outside the project's folder.
            if (e.isSymLink()) continue;
            const QString relativo = base.relativeFilePath(e.filePath());
            if (!BuscaDeMencoes::caminhoPublicavel(relativo)) continue;
            if (e.isDir()) {
                pendentes << e.filePath();
            } else if (e.isFile()) {
                mapa.arquivos << ArquivoDoMapa{relativo, {}};
                if (mapa.arquivos.size() >= kMaximoDeArquivos) break;
            }
        }
    }
    return mapa;
}

} // namespace

QCoro::Task<std::optional<MapaDoProjeto>> mapear(Projeto projeto, QString) {
    if (projeto.remoto() || projeto.naRede()) throw json::ErroDeFormato("project_disconnected");
    const QString raiz = projeto.caminho.trimmed();
    if (raiz.isEmpty() || !QFileInfo(raiz).isDir()) co_return std::nullopt;
    auto fazer = [raiz] { return varrer(raiz); };
    co_return co_await QtConcurrent::run(fazer);
}

QCoro::Task<QString> ler(Projeto, QString, QString caminho) {
    static const QRegularExpression unidade(u"^[A-Za-z]:"_s);
    if (!BuscaDeMencoes::caminhoPublicavel(caminho) || unidade.match(caminho).hasMatch())
        throw json::ErroDeFormato("reference_blocked");
    throw json::ErroDeFormato("project_disconnected");
    co_return QString();
}

} // namespace MencoesDoProjeto
