// The queries a language server answers about one file, the frame each runs in, and the
// rename: a workspace edit turned into the new contents of the files it touches.

#include "core/lsp/lsp.h"

#include "core/base/erros.h"
#include "core/base/espera_com_prazo.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/projetos/formato_texto.h"
#include "core/texto/idioma.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Runs one question per language-server session and returns the answer, or turns a rename's
// workspace edit into new file contents in memory. Each query prepares its target, packs the
// protocol exchange into a coroutine lambda and hands it to comSessaoParaTeste, which starts the
// server, applies the time limit and closes the session on success and failure alike. Inside the
// lambda the document is opened before the question is asked. A rename goes on through
// materializarEdicoes, which reads the touched files through the project fence, and
// aplicarEdicoes, which rebuilds each text.
QCoro::Task<Json> rodarNaSessao(std::shared_ptr<_SessaoLsp> sessao,
                                std::function<QCoro::Task<Json>(_SessaoLsp&)> operacao) {
    // Both parameters are held by value in this coroutine's frame. The operation is a lambda
    // coroutine that reads its captures from the std::function, so that object and the session
    // must live until it finishes.
    co_return co_await operacao(*sessao);
}

// Called before _preparar, so a bad position fails without touching the disk or starting a server.
void exigirPosicao(int linha, int coluna) {
    if (linha < 1 || coluna < 1) throw json::ErroDeFormato(idioma::t(u"Linha e coluna começam em 1."_s).toStdString());
}

Json paramsDePosicao(const QString& alvo, int linha, int coluna) {
    return Json{{"textDocument", Json{{"uri", json::utf8(lsp::uriDe(alvo))}}},
                {"position", Json{{"line", linha - 1}, {"character", coluna - 1}}}};
}

// The line breaks of a text: where each begins and how long it is.
struct Linhas {
    std::vector<qsizetype> inicios{0};  // the start of every line
    std::vector<qsizetype> quebras;     // where the break ending line i begins
    qsizetype tamanho = 0;

    explicit Linhas(const QString& texto) : tamanho(texto.size()) {
        const QChar* d = texto.constData();
        for (qsizetype i = 0; i < tamanho; ++i) {
            if (d[i] == u'\r') {
                quebras.push_back(i);
                // A "\r\n" pair is one break; a lone "\r" also ends a line.
                if (i + 1 < tamanho && d[i + 1] == u'\n') ++i;
                inicios.push_back(i + 1);
            } else if (d[i] == u'\n') {
                quebras.push_back(i);
                inicios.push_back(i + 1);
            }
        }
    }

    qsizetype offset(const Json& posicao) const {
        const auto invalida = [] { return json::ErroDeFormato(idioma::t(u"Posição LSP inválida."_s).toStdString()); };
        if (!posicao.is_object()) throw invalida();
        const Json* l = json::campo(posicao, "line");
        const Json* c = json::campo(posicao, "character");
        if (!l || !c || !l->is_number() || !c->is_number()) throw invalida();
        // Read as doubles so that a huge number is compared with the bounds before it is narrowed
        // to an integer.
        const double ld = l->get<double>(), cd = c->get<double>();
        if (ld < 0 || cd < 0) throw invalida();
        if (ld >= double(inicios.size()))
            throw json::ErroDeFormato(idioma::t(u"Linha LSP fora do arquivo."_s).toStdString());
        const std::size_t linha = std::size_t(ld);
        const qsizetype inicio = inicios[linha];
        // The last line has no break and ends with the text.
        const qsizetype fim = linha < quebras.size() ? quebras[linha] : tamanho;
        const double alvo = double(inicio) + std::floor(cd);
        return alvo >= double(fim) ? fim : qsizetype(alvo);
    }
};

} // namespace

// ---- the frame

QCoro::Task<Json> Lsp::comSessaoParaTeste(ServidorLsp servidor, QString raiz, qint64 limiteMs,
                                          std::function<QCoro::Task<Json>(_SessaoLsp&)> operacao) {
    // Outside the try block: when the start fails there is no session to close here. The limit is
    // given to the start and again to the operation, so the two together may take longer than
    // `limiteMs`.
    std::shared_ptr<_SessaoLsp> sessao = co_await _SessaoLsp::iniciar(servidor, raiz, limiteMs);
    std::optional<Json> resultado;
    std::exception_ptr falha;
    try {
        QCoro::Task<Json> trabalho = rodarNaSessao(sessao, std::move(operacao));
        resultado = co_await espera_com_prazo::comPrazo(std::move(trabalho), limiteMs);
        // An empty optional means that the time ran out. A limit of 12000 ms is shown as "12".
        if (!resultado)
            falha = std::make_exception_ptr(ErroDePrazo(
                idioma::t(u"O servidor de linguagem passou do limite de %1 s para responder."_s)
                    .arg(QString::number(double(limiteMs) / 1000.0))));
    } catch (...) {
        // The exception is kept rather than handled here, because co_await is not allowed inside a
        // catch block and fechar must be awaited.
        falha = std::current_exception();
    }
    // Reached after success, failure and time-out, so the server is ended before the caller sees
    // the outcome.
    co_await sessao->fechar();
    if (falha) std::rethrow_exception(falha);
    co_return std::move(*resultado);
}

// ---- queries

QCoro::Task<ResultadoLsp> Lsp::referencias(QString raiz, QString caminho, int linha, int coluna) {
    const Preparo p = _preparar(raiz, caminho);
    const QString alvo = p.alvo;
    // Captures copies and not `this`, so the operation does not depend on the Lsp object while the
    // query is suspended.
    std::function<QCoro::Task<Json>(_SessaoLsp&)> operacao = [raiz, alvo, linha, coluna](_SessaoLsp& s) -> QCoro::Task<Json> {
        s.abrirDocumento(raiz, alvo);
        Json params = paramsDePosicao(alvo, linha, coluna);
        // The declaration is part of the result, not just the uses.
        params["context"] = Json{{"includeDeclaration", true}};
        co_return co_await s.pedir(u"textDocument/references"_s, std::move(params));
    };
    Json dados =
        co_await comSessaoParaTeste(p.servidor, p.raizDaSessao, kLimiteConsultaMs, std::move(operacao));
    co_return ResultadoLsp{p.servidor.nome, u"referencias"_s, std::move(dados)};
}

QCoro::Task<ResultadoLsp> Lsp::simbolos(QString raiz, QString caminho) {
    const Preparo p = _preparar(raiz, caminho);
    const QString alvo = p.alvo;
    std::function<QCoro::Task<Json>(_SessaoLsp&)> operacao = [raiz, alvo](_SessaoLsp& s) -> QCoro::Task<Json> {
        s.abrirDocumento(raiz, alvo);
        Json params = Json::object();
        params["textDocument"] = Json{{"uri", json::utf8(lsp::uriDe(alvo))}};
        co_return co_await s.pedir(u"textDocument/documentSymbol"_s, std::move(params));
    };
    Json dados =
        co_await comSessaoParaTeste(p.servidor, p.raizDaSessao, kLimiteConsultaMs, std::move(operacao));
    co_return ResultadoLsp{p.servidor.nome, u"simbolos"_s, std::move(dados)};
}

QCoro::Task<ResultadoLsp> Lsp::diagnosticar(QString raiz, QString caminho) {
    const Preparo p = _preparar(raiz, caminho);
    const QString alvo = p.alvo;
    std::function<QCoro::Task<Json>(_SessaoLsp&)> operacao = [raiz, alvo](_SessaoLsp& s) -> QCoro::Task<Json> {
        s.abrirDocumento(raiz, alvo);
        // Diagnostics are published by the server rather than returned for a request, so this
        // waits for them instead of calling pedir.
        co_return co_await s.esperarDiagnosticos(alvo);
    };
    Json dados =
        co_await comSessaoParaTeste(p.servidor, p.raizDaSessao, kLimiteConsultaMs, std::move(operacao));
    co_return ResultadoLsp{p.servidor.nome, u"diagnosticos"_s, std::move(dados)};
}

// Shared by hover and definicao, which differ only in the protocol method and the operation name.
// The strings are taken by value because they must outlast the caller's statement while the
// coroutine is suspended.
QCoro::Task<ResultadoLsp> Lsp::_consultarPosicao(QString metodo, QString operacao, QString raiz, QString caminho,
                                                 int linha, int coluna) {
    exigirPosicao(linha, coluna);
    const Preparo p = _preparar(raiz, caminho);
    const QString alvo = p.alvo;
    std::function<QCoro::Task<Json>(_SessaoLsp&)> pergunta = [raiz, alvo, linha, coluna,
                                                              metodo](_SessaoLsp& s) -> QCoro::Task<Json> {
        s.abrirDocumento(raiz, alvo);
        Json params = paramsDePosicao(alvo, linha, coluna);
        co_return co_await s.pedir(metodo, std::move(params));
    };
    Json dados =
        co_await comSessaoParaTeste(p.servidor, p.raizDaSessao, kLimiteConsultaMs, std::move(pergunta));
    co_return ResultadoLsp{p.servidor.nome, operacao, std::move(dados)};
}

QCoro::Task<ResultadoLsp> Lsp::hover(QString raiz, QString caminho, int linha, int coluna) {
    return _consultarPosicao(u"textDocument/hover"_s, u"hover"_s, std::move(raiz), std::move(caminho), linha, coluna);
}

QCoro::Task<ResultadoLsp> Lsp::definicao(QString raiz, QString caminho, int linha, int coluna) {
    return _consultarPosicao(u"textDocument/definition"_s, u"definicao"_s, std::move(raiz), std::move(caminho), linha,
                             coluna);
}

// Takes two steps: the server first turns the position into a call hierarchy item, then is asked
// who calls that item, what it calls, or both.
QCoro::Task<ResultadoLsp> Lsp::chamadas(QString raiz, QString caminho, int linha, int coluna, bool quemChama,
                                        bool chamadasFeitas) {
    exigirPosicao(linha, coluna);
    const Preparo p = _preparar(raiz, caminho);
    const QString alvo = p.alvo;
    const QString nome = p.servidor.nome;
    std::function<QCoro::Task<Json>(_SessaoLsp&)> operacao =
        [raiz, alvo, linha, coluna, quemChama, chamadasFeitas, nome](_SessaoLsp& s) -> QCoro::Task<Json> {
            // The capabilities come from the handshake, so this can be checked only inside a
            // running session. An absent provider or a plain `false` is a refusal; an object with
            // options counts as support.
            const Json* oferece = json::campo(s.capacidades(), "callHierarchyProvider");
            if (!oferece || (oferece->is_boolean() && !oferece->get<bool>()))
                throw ErroDeEstado(idioma::t(u"%1 não oferece hierarquia de chamadas. Use linguagem_referencias para "
                                             u"achar quem usa o símbolo."_s)
                                       .arg(nome));
            s.abrirDocumento(raiz, alvo);
            Json posicao = paramsDePosicao(alvo, linha, coluna);
            const Json itens = co_await s.pedir(u"textDocument/prepareCallHierarchy"_s, std::move(posicao));
            Json item;
            // Several items may come back; the first object is used and the rest are ignored.
            if (itens.is_array())
                for (const Json& i : itens)
                    if (i.is_object()) {
                        item = i;
                        break;
                    }
            // Nothing callable at the position is a normal answer, with a null item and two empty
            // lists, not an error.
            if (item.is_null()) {
                Json vazio = Json::object();
                vazio["item"] = nullptr;
                vazio["entrada"] = Json::array();
                vazio["saida"] = Json::array();
                co_return vazio;
            }
            // A direction that was not asked for stays null, which sets it apart from an empty
            // list sent by the server.
            Json entrada, saida;
            if (quemChama) {
                Json params = Json::object();
                // The item goes back exactly as the server sent it, since it may carry data that
                // only the server understands.
                params["item"] = item;
                entrada = co_await s.pedir(u"callHierarchy/incomingCalls"_s, std::move(params));
            }
            if (chamadasFeitas) {
                Json params = Json::object();
                params["item"] = item;
                saida = co_await s.pedir(u"callHierarchy/outgoingCalls"_s, std::move(params));
            }
            Json dados = Json::object();
            dados["item"] = item;
            dados["entrada"] = entrada;
            dados["saida"] = saida;
            co_return dados;
        };
    Json dados =
        co_await comSessaoParaTeste(p.servidor, p.raizDaSessao, kLimiteChamadasMs, std::move(operacao));
    co_return ResultadoLsp{nome, u"chamadas"_s, std::move(dados)};
}

// ---- rename

QCoro::Task<std::vector<EdicaoLsp>> Lsp::prepararRenomeacao(QString raiz, QString caminho, int linha, int coluna,
                                                            QString novoNome) {
    if (novoNome.trimmed().isEmpty())
        throw json::ErroDeFormato(idioma::t(u"O novo nome não pode ficar vazio."_s).toStdString());
    exigirPosicao(linha, coluna);
    const Preparo p = _preparar(raiz, caminho);
    const QString alvo = p.alvo;
    // The operation can only return Json, so the edits leave through this shared vector. Shared
    // ownership keeps it valid for as long as either the lambda or this coroutine holds it.
    auto edicoes = std::make_shared<std::vector<EdicaoLsp>>();
    std::function<QCoro::Task<Json>(_SessaoLsp&)> operacao =
        [alvo, linha, coluna, novoNome, raiz, edicoes](_SessaoLsp& s) -> QCoro::Task<Json> {
        s.abrirDocumento(raiz, alvo);
        Json params = paramsDePosicao(alvo, linha, coluna);
        params["newName"] = json::js(novoNome);
        const Json resposta = co_await s.pedir(u"textDocument/rename"_s, std::move(params));
        // Read while the session is still open.
        *edicoes = materializarEdicoes(raiz, resposta);
        co_return Json();
    };
    co_await comSessaoParaTeste(p.servidor, p.raizDaSessao, kLimiteRenomearMs, std::move(operacao));
    co_return std::move(*edicoes);
}

// Gathers the edits by URI, then checks, reads and rewrites each file in memory. One refused file
// throws and drops the whole result, so a caller never receives part of a rename. An answer that
// is not an object, such as null, gives an empty list.
std::vector<EdicaoLsp> Lsp::materializarEdicoes(const QString& raiz, const Json& edicao) {
    std::vector<EdicaoLsp> saida;
    if (!edicao.is_object()) return saida;
    std::vector<std::pair<QString, Json>> porUri;
    // Holds one list per URI, in order of first appearance. A URI given under both "changes" and
    // "documentChanges" keeps the latter's list, because it is read second; joining the two would
    // apply the same edits twice.
    const auto por = [&porUri](const QString& uri, const Json& lista) {
        Json objetos = Json::array();
        for (const Json& e : lista)
            if (e.is_object()) objetos.push_back(e);
        for (auto& [u, l] : porUri)
            if (u == uri) {
                l = std::move(objetos);
                return;
            }
        porUri.emplace_back(uri, std::move(objetos));
    };
    if (const Json* changes = json::campo(edicao, "changes"); changes && changes->is_object())
        for (auto it = changes->begin(); it != changes->end(); ++it)
            if (it->is_array()) por(QString::fromStdString(it.key()), *it);
    if (const Json* dc = json::campo(edicao, "documentChanges"); dc && dc->is_array())
        for (const Json& e : *dc) {
            if (!e.is_object()) continue;
            const Json* doc = json::campo(e, "textDocument");
            const Json* edits = json::campo(e, "edits");
            // Entries without a document and an edit list, such as the protocol's file create,
            // rename and delete operations, are passed over.
            if (!doc || !doc->is_object() || !edits || !edits->is_array()) continue;
            const Json* uri = json::campo(*doc, "uri");
            // A missing URI becomes an empty string, which QUrl holds to be invalid, so the loop
            // below refuses it.
            por(uri ? json::formaDeTexto(*uri) : QString(), *edits);
        }
    const QString r = lsp::normalizado(raiz);
    for (const auto& [uri, edits] : porUri) {
        const QUrl url(uri, QUrl::StrictMode);
        if (!url.isValid() || url.scheme() != u"file")
            throw ErroDeEstado(idioma::t(u"O servidor tentou editar um endereço não local."_s));
        const QString p = lsp::normalizado(url.toLocalFile());
        // A path outside, or a file of the project that is a link leading out, is the same refusal.
        const auto fora = [&p] { return ErroDeEstado(idioma::t(u"O servidor tentou editar fora do projeto: %1"_s).arg(p)); };
        // Compares the paths as text before anything is opened. The read below goes through the
        // fence as well, which catches a link inside the project that leads out.
        if (!nucleo::Cerca::dentro(r, p)) throw fora();
        QByteArray bytes;
        try {
            bytes = nucleo::Cerca(r).ler(p, lsp::kMaiorDocumento);
        } catch (const nucleo::ForaDaCerca& e) {
            if (e.codigo() == nucleo::MotivoDaRecusa::link) throw fora();
            throw ErroDeEstado(idioma::t(u"Arquivo não encontrado: %1"_s).arg(p));
        } catch (const nucleo::LeituraExcedida& e) {
            throw ErroDeEstado(e.frase());
        }
        const QString texto = formato_texto::decodificarTextoComBom(bytes);
        saida.push_back(EdicaoLsp{p, aplicarEdicoes(texto, edits)});
    }
    return saida;
}

qsizetype Lsp::_offset(const QString& texto, const Json& posicao) {
    return Linhas(texto).offset(posicao);
}

// Every range refers to the original text, so all offsets are resolved before anything changes.
// "abcdef" with [1,3) replaced by "X" and [4,5) by "YYY" becomes "aXdYYYf".
QString Lsp::aplicarEdicoes(const QString& original, const Json& edicoes) {
    static const QChar bom(0xFEFF);
    const bool comBom = original.startsWith(bom);
    const QString texto = comBom ? original.mid(1) : original;
    const Linhas linhas(texto);
    const QString quebra = formato_texto::quebraDominante(texto, formato_texto::kLf);
    struct Troca {
        qsizetype inicio, fim;
        QString texto;
    };
    std::vector<Troca> trocas;
    if (edicoes.is_array())
        for (const Json& e : edicoes) {
            if (!e.is_object()) continue;
            const Json* range = json::campo(e, "range");
            if (!range || !range->is_object()) continue;
            const Json* ini = json::campo(*range, "start");
            const Json* fim = json::campo(*range, "end");
            // A missing start or end becomes a null value, which offset rejects as an invalid
            // position.
            const qsizetype a = linhas.offset(ini ? *ini : Json());
            const qsizetype b = linhas.offset(fim ? *fim : Json());
            if (b < a) throw json::ErroDeFormato(idioma::t(u"Intervalo LSP inválido."_s).toStdString());
            const Json* novo = json::campo(e, "newText");
            QString t = novo ? json::formaDeTexto(*novo) : QString();
            t = formato_texto::formatarTexto(t, std::nullopt, quebra);
            // A mark at the start of the new text would otherwise end up in the middle of the
            // file.
            if (t.startsWith(bom)) t.remove(0, 1);
            trocas.push_back({a, b, std::move(t)});
        }
    // Applied from the greatest start down; equal starts keep the server's order.
    std::stable_sort(trocas.begin(), trocas.end(), [](const Troca& x, const Troca& y) { return x.inicio > y.inicio; });
    // Starts past any possible end, so the last edit in the text always passes the first check.
    qsizetype limite = texto.size() + 1;
    for (const Troca& t : trocas) {
        // Going from the end towards the start, each edit must finish no later than the start of
        // the one handled before it. After [5,7), an edit [2,5) only touches it and passes, while
        // [2,6) overlaps and fails.
        if (t.fim > limite) throw json::ErroDeFormato(idioma::t(u"Edições LSP sobrepostas."_s).toStdString());
        limite = t.inicio;
    }
    // The result in one pass, from the start.
    QString saida;
    qsizetype tamanho = texto.size();
    for (const Troca& t : trocas)
        tamanho += t.texto.size() - (t.fim - t.inicio);
    // The extra place is for the byte order mark.
    saida.reserve(tamanho + 1);
    if (comBom) saida += bom;
    qsizetype cursor = 0;
    // The list runs from the greatest start down, so it is walked backwards to copy the text from
    // front to back: first the untouched stretch before an edit, then its new text, then a jump
    // past the replaced range.
    for (auto it = trocas.rbegin(); it != trocas.rend(); ++it) {
        saida += QStringView(texto).mid(cursor, it->inicio - cursor);
        saida += it->texto;
        cursor = it->fim;
    }
    saida += QStringView(texto).mid(cursor);
    return saida;
}
