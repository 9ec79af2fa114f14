#include "core/projetos/metricas_projeto.h"

#include "core/projetos/git_paralelo.h"
#include "core/tarefas/grupo_runtime_posix.h"
#include "core/terminal/saida_de_comando.h"
#include "core/terminal/terminal.h"

#include <QCoro/QCoroFuture>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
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

// The changed files git counts, through the hardened runner (the repository's fsmonitor,
// hooks or filters never run); none outside a repository or when git does not answer.
QCoro::Task<std::optional<qint64>> alteracoesDoGit(QString caminho) {
    if (!QFileInfo::exists(caminho + u"/.git"_qs)) co_return std::nullopt;
    const QStringList args{u"status"_qs, u"--porcelain"_qs, u"--untracked-files=normal"_qs};
    const QMap<QString, QString> nada;
    ResultadoDeProcesso r;
    try {
        r = co_await git_paralelo::executarGitLocalCom(u"git"_qs, args, caminho, nada, 10'000);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    if (r.codigo != 0 || r.saidaGitTruncada || r.utf8GitInvalido) co_return std::nullopt;
    qint64 linhas = 0;
    for (const QString& l : r.saida.split(u'\n'))
        if (!l.trimmed().isEmpty()) ++linhas;
    co_return linhas;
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
    return m;
}

} // namespace

std::optional<qint64> _lerEspacoLivreDoDf(const QString& saida) {
    static const QRegularExpression quebras(QStringLiteral("[\r\n]+"));
    static const QRegularExpression brancos(QStringLiteral("\\s+"));
    QStringList linhas;
    for (const QString& l : saida.split(quebras, Qt::SkipEmptyParts))
        if (!l.trimmed().isEmpty()) linhas << l;
    if (linhas.size() < 2) return std::nullopt;
    const QStringList campos = linhas.last().trimmed().split(brancos, Qt::SkipEmptyParts);
    if (campos.size() < 4) return std::nullopt;
    bool ok = false;
    const qint64 kib = campos[3].toLongLong(&ok);
    if (!ok || kib < 0) return std::nullopt;
    return kib * 1024;
}

QCoro::Task<std::optional<qint64>> _espacoLivre(QString pasta) {
    std::optional<tarefas::ResultadoDeProcesso> r;
    try {
        QStringList argumentos{QStringLiteral("-Pk"), pasta};
        r = co_await tarefas::executarProcessoComPrazo(QStringLiteral("df"), std::move(argumentos), 4'000);
    } catch (...) {
        co_return std::nullopt;
    }
    if (!r || r->codigo != 0) co_return std::nullopt;
    co_return _lerEspacoLivreDoDf(r->saida);
}

QCoro::Task<std::optional<MetricasProjeto>> coletarMetricasProjetoLocal(QString caminho) {
    QFuture<std::optional<MetricasProjeto>> f = QtConcurrent::run([caminho] { return coletar(caminho); });
    std::optional<MetricasProjeto> m = co_await f;
    if (m) m->alteracoesLocais = co_await alteracoesDoGit(caminho);
    co_return m;
}

QCoro::Task<std::optional<MetricasProjeto>> coletarMetricasProjetoRemoto(std::shared_ptr<ClienteSsh> cliente,
                                                                         QString caminho, qint64 limiteMs) {
    if (!cliente || caminho.trimmed().isEmpty()) co_return std::nullopt;
    // One more file than the limit tells that the count stopped there.
    const QString comando =
        u"cd -- "_qs + terminal::aspasDeShell(caminho) + u" 2>/dev/null || exit 3; "_qs
        u"find . -path ./.git -prune -o -type f -printf '%s %T@\\n' 2>/dev/null | head -n "_qs +
        QString::number(kLimiteDeArquivos + 1) +
        u" | awk '{n++; b+=$1; if ($2>t) t=$2} END {printf \"F %.0f %.0f %.0f\\n\", n, b, t*1000}'; "_qs
        u"df -Pk . 2>/dev/null | awk 'NR==2 {printf \"D %.0f\\n\", $4*1024}'; "_qs
        u"echo \"S $(uname -s 2>/dev/null)\"; echo \"A $(uname -m 2>/dev/null)\""_qs;
    const terminal::SaidaRemota r = co_await terminal::executarNoServidor(cliente, comando, limiteMs);
    if (!r.erro.isEmpty() || r.codigo.value_or(0) != 0) co_return std::nullopt;
    co_return lerMetricasRemotas(r.saida);
}

std::optional<MetricasProjeto> lerMetricasRemotas(const QByteArray& saida) {
    MetricasProjeto m;
    bool viuArquivos = false;
    for (const QByteArray& bruta : saida.split('\n')) {
        const QString linha = QString::fromUtf8(bruta).trimmed();
        if (linha.size() < 2 || linha[1] != u' ') continue;
        const QString resto = linha.mid(2).trimmed();
        const auto inteiro = [](const QString& t) -> std::optional<qint64> {
            bool ok = false;
            const qint64 v = t.toLongLong(&ok);
            if (!ok || v < 0) return std::nullopt;
            return v;
        };
        switch (linha[0].unicode()) {
        case u'F': {
            const QStringList p = resto.split(u' ', Qt::SkipEmptyParts);
            if (p.size() != 3) break;
            const auto n = inteiro(p[0]);
            const auto b = inteiro(p[1]);
            const auto t = inteiro(p[2]);
            if (!n || !b || !t) break;
            viuArquivos = true;
            m.parcial = *n > kLimiteDeArquivos;
            m.arquivos = std::min(*n, kLimiteDeArquivos);
            m.bytes = *b;
            if (*t > 0) m.ultimaEdicaoMs = *t;
            break;
        }
        case u'D':
            m.bytesLivres = inteiro(resto);
            break;
        case u'S':
            if (!resto.isEmpty()) m.sistema = resto;
            break;
        case u'A':
            if (!resto.isEmpty()) m.arquitetura = resto;
            break;
        default:
            break;
        }
    }
    if (!viuArquivos) return std::nullopt;
    return m;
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
