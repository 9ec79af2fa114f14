#include "core/projetos/metricas_projeto.h"

#include <QCoro/QCoroFuture>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>
#include <QSysInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

bool MetricasProjeto::vazia() const {
    const auto vazio = [](const std::optional<QString>& t) { return !t || t->trimmed().isEmpty(); };
    return !arquivos && !bytes && !bytesLivres && !ultimaEdicaoMs && !alteracoesLocais && vazio(sistema) &&
           vazio(arquitetura);
}

namespace metricas_projeto {

namespace {

std::optional<qint64> alteracoesDoGit(const QString& caminho) {
    if (!QFileInfo::exists(caminho + u"/.git"_qs)) return std::nullopt;
    QProcess git;
    git.setWorkingDirectory(caminho);
    git.start(u"git"_qs, {u"status"_qs, u"--porcelain"_qs, u"--untracked-files=normal"_qs});
    if (!git.waitForFinished(10'000) || git.exitStatus() != QProcess::NormalExit || git.exitCode() != 0)
        return std::nullopt;
    const QByteArray saida = git.readAllStandardOutput();
    qint64 linhas = 0;
    for (const QByteArray& l : saida.split('\n'))
        if (!l.trimmed().isEmpty()) ++linhas;
    return linhas;
}

std::optional<MetricasProjeto> coletar(const QString& caminho) {
    const QFileInfo raiz(caminho);
    if (!raiz.isDir()) return std::nullopt;
    MetricasProjeto m;
    qint64 arquivos = 0;
    qint64 bytes = 0;
    qint64 ultima = 0;
    QDirIterator it(caminho, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.filePath().contains(u"/.git/"_qs)) continue;
        if (arquivos >= kLimiteDeArquivos) {
            m.parcial = true;
            break;
        }
        const QFileInfo f = it.fileInfo();
        ++arquivos;
        bytes += f.size();
        ultima = std::max(ultima, f.lastModified().toMSecsSinceEpoch());
    }
    m.arquivos = arquivos;
    m.bytes = bytes;
    if (ultima > 0) m.ultimaEdicaoMs = ultima;
    const QStorageInfo disco(caminho);
    if (disco.isValid()) m.bytesLivres = disco.bytesAvailable();
    m.sistema = QSysInfo::prettyProductName();
    m.arquitetura = QSysInfo::currentCpuArchitecture();
    m.alteracoesLocais = alteracoesDoGit(caminho);
    return m;
}

} // namespace

QCoro::Task<std::optional<MetricasProjeto>> coletarMetricasProjetoLocal(QString caminho) {
    QFuture<std::optional<MetricasProjeto>> f = QtConcurrent::run([caminho] { return coletar(caminho); });
    co_return co_await f;
}

QString formatarBytesProjeto(qint64 bytes) {
    const double b = double(std::max<qint64>(0, bytes));
    const struct {
        double fator;
        const char16_t* sufixo;
    } escalas[] = {{1024.0 * 1024 * 1024 * 1024, u" TB"},
                   {1024.0 * 1024 * 1024, u" GB"},
                   {1024.0 * 1024, u" MB"},
                   {1024.0, u" KB"}};
    for (const auto& e : escalas)
        if (b >= e.fator) return QString::number(b / e.fator, 'f', 1) + QString::fromUtf16(e.sufixo);
    return QString::number(qint64(b)) + u" B"_qs;
}

} // namespace metricas_projeto

Json MetricasProjeto::paraMapa() const {
    Json m = Json::object();
    if (ultimaEdicaoMs) m["ultima_edicao_ms"] = *ultimaEdicaoMs;
    if (arquivos) m["arquivos"] = *arquivos;
    if (bytes) m["bytes"] = *bytes;
    if (bytesLivres) m["bytes_livres"] = *bytesLivres;
    if (sistema) m["sistema"] = json::js(*sistema);
    if (arquitetura) m["arquitetura"] = json::js(*arquitetura);
    if (alteracoesLocais) m["mudancas"] = *alteracoesLocais;
    m["parcial"] = parcial;
    return m;
}

MetricasProjeto MetricasProjeto::doMapa(const Json& mapa) {
    MetricasProjeto r;
    const auto inteiro = [&mapa](const char* chave) -> std::optional<qint64> {
        const Json* v = json::campo(mapa, chave);
        if (!v || !v->is_number()) return std::nullopt;
        return qint64(v->get<double>());
    };
    const auto texto = [&mapa](const char* chave) -> std::optional<QString> {
        const Json* v = json::campo(mapa, chave);
        if (!v || !v->is_string()) return std::nullopt;
        return json::qs(*v);
    };
    r.ultimaEdicaoMs = inteiro("ultima_edicao_ms");
    r.arquivos = inteiro("arquivos");
    r.bytes = inteiro("bytes");
    r.bytesLivres = inteiro("bytes_livres");
    r.sistema = texto("sistema");
    r.arquitetura = texto("arquitetura");
    r.alteracoesLocais = inteiro("mudancas");
    const Json* p = json::campo(mapa, "parcial");
    r.parcial = p && p->is_boolean() && p->get<bool>();
    return r;
}
