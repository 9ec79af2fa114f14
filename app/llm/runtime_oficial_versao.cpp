#include "llm/runtime_oficial_versao.h"


#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringList>
#include <memory>

namespace {

constexpr qint64 kVersaoMs = 8'000;
constexpr qint64 kRegistroMs = 20'000;
constexpr qint64 kInstalacaoMs = 600'000;

bool atualizando = false;

struct Saida {
    bool ok = false;
    QString texto;
};

// Runs a program (a path, or a name found on PATH) with a limit on the system clock; each output line (both
// channels) goes to `aoLinha` as it comes. npm fetches from the registry itself, so it sees
// the proxy settings too.
QCoro::Task<Saida> rodar(QString programa, QStringList argumentos, qint64 limiteMs,
                         std::function<void(QString)> aoLinha = {}) {
    Saida s;
    const bool npm = programa == u"npm";
    const QString caminho = npm                       ? QStandardPaths::findExecutable(programa)
                            : programa.contains(u'/') ? programa
                                                      : runtime_oficial::localizarExecutavel(programa);
    if (caminho.isEmpty()) co_return s;
    const runtime_oficial::SaidaDoCliente r =
        co_await runtime_oficial::rodarCliente(caminho, std::move(argumentos), limiteMs, std::move(aoLinha), npm);
    s.ok = r.terminou && r.codigo == 0;
    s.texto = r.texto;
    co_return s;
}

} // namespace

QString RuntimeOficial::comando(const QString& id) {
    if (id == u"qwen" || id == u"qwen-zai" || id == u"qwen-deepseek") return QStringLiteral("qwen");
    return id;
}

std::optional<QString> RuntimeOficial::pacoteNpmOficial(const QString& id) {
    if (id == u"codex") return QStringLiteral("@openai/codex");
    if (id == u"claude") return QStringLiteral("@anthropic-ai/claude-code");
    if (id == u"gemini") return QStringLiteral("@google/gemini-cli");
    if (id == u"copilot") return QStringLiteral("@github/copilot");
    if (comando(id) == u"qwen") return QStringLiteral("@qwen-code/qwen-code");
    return std::nullopt;
}

QString RuntimeOficial::numeroDaVersao(const QString& texto) {
    static const QRegularExpression numero(QStringLiteral("\\d+(?:\\.\\d+)+"));
    const auto m = numero.match(texto);
    return m.hasMatch() ? m.captured(0) : QString();
}

int RuntimeOficial::comparar(const QString& a, const QString& b) {
    const QStringList pa = a.split(u'.'), pb = b.split(u'.');
    for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const qint64 x = i < pa.size() ? pa[i].toLongLong() : 0;
        const qint64 y = i < pb.size() ? pb[i].toLongLong() : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

QCoro::Task<QString> RuntimeOficial::versaoInstalada(QString runtimeId) {
    // The copy a turn would run, so the version shown is the one that answers.
    const auto caminho = co_await executavel(runtimeId);
    if (!caminho) co_return QString();
    QStringList argumentos;
    argumentos << QStringLiteral("--version");
    const Saida s = co_await rodar(*caminho, std::move(argumentos), kVersaoMs);
    co_return s.ok ? numeroDaVersao(s.texto) : QString();
}

QCoro::Task<VersaoDoRuntime> RuntimeOficial::conferirVersao(QString runtimeId) {
    VersaoDoRuntime v;
    try {
        v.instalada = co_await versaoInstalada(runtimeId);
        if (const auto pacote = pacoteNpmOficial(runtimeId)) {
            QStringList argumentos;
            argumentos << QStringLiteral("view") << *pacote << QStringLiteral("version");
            const Saida s = co_await rodar(QStringLiteral("npm"), std::move(argumentos), kRegistroMs);
            if (s.ok) v.ultima = numeroDaVersao(s.texto);
        }
    } catch (...) {
    }
    v.disponivel = !v.instalada.isEmpty() && !v.ultima.isEmpty() && comparar(v.instalada, v.ultima) < 0;
    co_return v;
}

QCoro::Task<ResultadoAtualizacaoRuntime> RuntimeOficial::atualizar(QString runtimeId,
                                                                   std::function<void(QString)> aoLinha) {
    ResultadoAtualizacaoRuntime r;
    const auto pacote = pacoteNpmOficial(runtimeId);
    if (!pacote) {
        r.mensagem = QString::fromUtf16(kSemAutomatica);
        co_return r;
    }
    r.passoManual = u"npm install -g " + *pacote + u"@latest";
    if (atualizando) {
        r.mensagem = QString::fromUtf16(kEmAndamento);
        co_return r;
    }
    atualizando = true;
    try {
        r.versaoAntes = co_await versaoInstalada(runtimeId);
        if (r.versaoAntes.isEmpty()) {
            r.mensagem = QString::fromUtf16(kNaoEncontrado);
        } else if (QStandardPaths::findExecutable(QStringLiteral("npm")).isEmpty()) {
            r.mensagem = QString::fromUtf16(kSemAutomatica);
        } else {
            QStringList argumentos;
            argumentos << QStringLiteral("install") << QStringLiteral("-g") << *pacote + u"@latest";
            const Saida s =
                co_await rodar(QStringLiteral("npm"), std::move(argumentos), kInstalacaoMs, aoLinha);
            r.versaoDepois = co_await versaoInstalada(runtimeId);
            r.sucesso = s.ok;
            if (!s.ok) {
                const QStringList linhas = s.texto.trimmed().split(u'\n');
                r.mensagem = linhas.isEmpty() || linhas.last().isEmpty()
                                 ? QStringLiteral("A atualização falhou.")
                                 : linhas.last();
            } else {
                r.passoManual.clear();
            }
        }
    } catch (...) {
        r.sucesso = false;
        if (r.mensagem.isEmpty()) r.mensagem = QStringLiteral("A atualização falhou.");
    }
    atualizando = false;
    co_return r;
}
