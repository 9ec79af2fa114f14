#include "core/permissoes/pedido_paralelo.h"

#include <QHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

struct Regra {
    QString operacao;
    QStringList chaves;
};

const QList<Regra>& regras() {
    static const QList<Regra> lista{
        {u"parallel.list"_s, {}},
        {u"parallel.create"_s, {u"title"_s, u"instruction"_s}},
        {u"parallel.git.status"_s, {u"taskId"_s, u"destination"_s}},
        {u"parallel.git.diff"_s, {u"taskId"_s, u"staged"_s, u"destination"_s}},
        {u"parallel.git.conflicts"_s, {u"taskId"_s, u"destination"_s}},
        {u"parallel.git.commit"_s, {u"taskId"_s, u"message"_s}},
        {u"parallel.git.push"_s, {u"taskId"_s}},
        {u"parallel.git.pr.create"_s, {u"taskId"_s, u"title"_s, u"body"_s}},
        {u"parallel.git.pr.diff"_s, {u"taskId"_s}},
        {u"parallel.git.pr.review"_s, {u"taskId"_s}},
        {u"parallel.git.pr.comment"_s, {u"taskId"_s, u"body"_s}},
        {u"parallel.git.merge"_s, {u"taskId"_s}},
        {u"parallel.git.rebase"_s, {u"taskId"_s}},
        {u"parallel.git.continue"_s, {u"taskId"_s, u"destination"_s}},
        {u"parallel.git.abort"_s, {u"taskId"_s, u"destination"_s}},
        {u"parallel.git.conflict.read"_s, {u"taskId"_s, u"path"_s, u"destination"_s}},
        {u"parallel.git.conflict.suggest"_s, {u"taskId"_s, u"path"_s, u"destination"_s}},
        {u"parallel.git.conflict.resolve"_s, {u"taskId"_s, u"path"_s, u"content"_s, u"destination"_s}},
    };
    return lista;
}

[[noreturn]] void recusar(const char* codigo) {
    throw json::ErroDeFormato(codigo);
}

qsizetype limiteDe(const QString& chave) {
    if (chave == u"instruction") return 20'000;
    if (chave == u"content") return 400'000;
    if (chave == u"body") return 10'000;
    if (chave == u"path") return 4'096;
    if (chave == u"taskId") return 160;
    return 240;
}

bool opcional(const QString& chave) {
    return chave == u"staged" || chave == u"destination";
}

// A segment that git would read as its own folder: ".git" once trailing spaces and dots
// are gone, in any case.
bool segmentoDoGit(QString segmento) {
    while (!segmento.isEmpty() && (segmento.endsWith(u' ') || segmento.endsWith(u'.')))
        segmento.chop(1);
    return segmento.compare(u".git"_s, Qt::CaseInsensitive) == 0;
}

void conferirCaminho(QString caminho) {
    caminho.replace(u'\\', u'/');
    static const QRegularExpression unidade(u"^[A-Za-z]:"_s);
    if (caminho.startsWith(u'/') || unidade.match(caminho).hasMatch()) recusar("invalid_parallel_path");
    for (const QString& s : caminho.split(u'/')) {
        if (s.isEmpty() || s == u".." || s.contains(u':') || segmentoDoGit(s)) recusar("invalid_parallel_path");
    }
}

} // namespace

const QStringList& PedidoParalelo::operacoes() {
    static const QStringList nomes = [] {
        QStringList n;
        for (const Regra& r : regras())
            n << r.operacao;
        return n;
    }();
    return nomes;
}

bool PedidoParalelo::somenteLeitura(const QString& operacao) {
    static const QStringList leituras{u"parallel.list"_s,      u"parallel.git.status"_s,
                                      u"parallel.git.diff"_s,  u"parallel.git.conflicts"_s,
                                      u"parallel.git.pr.diff"_s, u"parallel.git.conflict.read"_s};
    return leituras.contains(operacao);
}

PedidoParalelo PedidoParalelo::ler(const Json& pedido) {
    if (!pedido.is_object()) recusar("invalid_parallel_request");
    const Json* op = json::campo(pedido, "operation");
    const QString operacao = op && op->is_string() ? json::qs(*op) : QString();
    const Regra* regra = nullptr;
    for (const Regra& r : regras())
        if (r.operacao == operacao) regra = &r;
    if (!regra) recusar("operation_not_allowed");

    for (auto it = pedido.begin(); it != pedido.end(); ++it) {
        const QString chave = QString::fromStdString(it.key());
        if (chave != u"operation" && chave != u"projectId" && !regra->chaves.contains(chave))
            recusar("invalid_parallel_request");
    }
    bool temCaminho = false;
    for (const QString& chave : regra->chaves) {
        const Json* v = json::campo(pedido, chave.toUtf8().constData());
        if (opcional(chave)) {
            if (v && !v->is_null() && !v->is_boolean()) recusar("invalid_parallel_request");
            continue;
        }
        if (!v || !v->is_string()) recusar("invalid_parallel_request");
        const QString texto = json::qs(*v);
        if (texto.contains(QChar(u'\0')) || texto.size() > limiteDe(chave)) recusar("invalid_parallel_request");
        if (chave != u"content" && texto.trimmed().isEmpty()) recusar("invalid_parallel_request");
        if ((chave == u"message" || chave == u"taskId") && (texto.contains(u'\n') || texto.contains(u'\r')))
            recusar("invalid_parallel_request");
        if (chave == u"path") temCaminho = true;
    }
    if (temCaminho) conferirCaminho(json::qs(pedido["path"]));
    PedidoParalelo p;
    p._operacao = operacao;
    p._argumentos = pedido;
    return p;
}

QString PedidoParalelo::tarefaId() const {
    return texto("taskId");
}

QString PedidoParalelo::texto(const char* chave) const {
    const Json* v = json::campo(_argumentos, chave);
    return v && v->is_string() ? json::qs(*v) : QString();
}

bool PedidoParalelo::marcado(const char* chave) const {
    const Json* v = json::campo(_argumentos, chave);
    return v && v->is_boolean() && v->get<bool>();
}
