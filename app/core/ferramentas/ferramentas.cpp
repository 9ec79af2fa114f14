#include "core/ferramentas/ferramentas.h"

#include "core/base/depuracao.h"
#include "core/ferramentas/leitor_de_pagina.h"
#include "core/registros/models_lista.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

// Text handed back to the model is cut here: a larger file is read in parts.
constexpr qsizetype kMaximoDeLeitura = 200'000;

FerramentaSpec descreverFerramenta(const char16_t* nome, const char16_t* descricao, Json parametros) {
    return FerramentaSpec{QString::fromUtf16(nome), QString::fromUtf16(descricao), std::move(parametros)};
}

Json objetoComCaminho(bool obrigatorio) {
    Json p = {
        {"type", "object"},
        {"properties", {{"caminho", {{"type", "string"}, {"description", "Caminho relativo ao projeto."}}}}}};
    if (obrigatorio) p["required"] = Json::array({"caminho"});
    return p;
}

bool ehDeArquivo(const QString& nome) {
    return nome == u"ler_arquivo" || nome == u"listar_pasta";
}

RespostaFerramenta resultado(const PedidoFerramenta& p, bool ok, QString saida, QString rotulo,
                             QString detalhe = {}) {
    RespostaFerramenta r;
    r.id = p.id;
    r.nome = p.nome;
    r.ok = ok;
    r.saida = std::move(saida);
    r.rotulo = std::move(rotulo);
    r.detalhe = std::move(detalhe);
    return r;
}

QString argumentoTexto(const PedidoFerramenta& p, const char* chave) {
    const Json* v = json::campo(p.argumentos, chave);
    return v && v->is_string() ? json::qs(*v).trimmed() : QString();
}

// The absolute path of `relativo` inside the project folder; none when it leaves it
// (through "..", an absolute path elsewhere or a symbolic link).
std::optional<QString> dentroDoProjeto(const Projeto& projeto, const QString& relativo) {
    const QString raiz = QFileInfo(projeto.caminho).canonicalFilePath();
    if (raiz.isEmpty()) return std::nullopt;
    const QString bruto = QDir::isAbsolutePath(relativo) ? relativo : QDir(raiz).filePath(relativo);
    const QString limpo = QDir::cleanPath(bruto);
    const QFileInfo info(limpo);
    const QString real = info.exists() ? info.canonicalFilePath() : limpo;
    if (real != raiz && !real.startsWith(raiz + QLatin1Char('/'))) return std::nullopt;
    return real;
}

RespostaFerramenta lerArquivo(const PedidoFerramenta& p, const Projeto& projeto) {
    const QString caminho = argumentoTexto(p, "caminho");
    const QString rotulo = idioma::t(u"Leu "_qs) + caminho;
    const auto alvo = dentroDoProjeto(projeto, caminho);
    if (caminho.isEmpty() || !alvo)
        return resultado(p, false, idioma::t(u"O caminho precisa ficar dentro da pasta do projeto."_qs),
                         rotulo, caminho);
    QFile f(*alvo);
    if (!QFileInfo(*alvo).isFile() || !f.open(QIODevice::ReadOnly))
        return resultado(p, false, idioma::t(u"Arquivo não encontrado: "_qs) + caminho, rotulo, caminho);
    QString texto = QString::fromUtf8(f.read(kMaximoDeLeitura * 4));
    if (texto.size() > kMaximoDeLeitura) texto = texto.left(kMaximoDeLeitura) + u"\n…"_qs;
    return resultado(p, true, texto, rotulo, caminho);
}

RespostaFerramenta listarPasta(const PedidoFerramenta& p, const Projeto& projeto) {
    QString caminho = argumentoTexto(p, "caminho");
    if (caminho.isEmpty()) caminho = u"."_qs;
    const QString rotulo = idioma::t(u"Listou "_qs) + caminho;
    const auto alvo = dentroDoProjeto(projeto, caminho);
    if (!alvo)
        return resultado(p, false, idioma::t(u"O caminho precisa ficar dentro da pasta do projeto."_qs),
                         rotulo, caminho);
    const QDir pasta(*alvo);
    if (!pasta.exists())
        return resultado(p, false, idioma::t(u"Pasta não encontrada: "_qs) + caminho, rotulo, caminho);
    QStringList linhas;
    const auto itens = pasta.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                           QDir::Name | QDir::DirsFirst);
    for (const QFileInfo& i : itens)
        linhas << (i.isDir() ? i.fileName() + QLatin1Char('/') : i.fileName());
    return resultado(p, true, linhas.join(QLatin1Char('\n')), rotulo, caminho);
}

// One JSON line per task of the conversation, newest first.
RespostaFerramenta verTarefas(const PedidoFerramenta& p, const QString& conversaId) {
    QStringList linhas;
    for (const Tarefa& t : Tarefas::instance().tudo()) {
        if (t.conversaId != conversaId) continue;
        Json j = {{"id", json::js(t.id)},
                  {"titulo", json::js(t.titulo)},
                  {"estado", json::js(models::nomeDe(t.estado))}};
        if (t.codigoDeSaida) j["codigo_saida"] = *t.codigoDeSaida;
        linhas << json::texto(j);
    }
    const QString saida =
        linhas.isEmpty() ? idioma::t(u"Nenhuma tarefa nesta conversa."_qs) : linhas.join(QLatin1Char('\n'));
    return resultado(p, true, saida, idioma::t(u"Consultou as tarefas"_qs));
}

} // namespace

namespace ferramentas {

QList<FerramentaSpec> especsDoCatalogo(bool modoCodigo) {
    QList<FerramentaSpec> lista;
    if (modoCodigo) {
        lista << descreverFerramenta(u"ler_arquivo", u"Lê um arquivo de texto do projeto.",
                                     objetoComCaminho(true));
        lista << descreverFerramenta(u"listar_pasta", u"Lista os itens de uma pasta do projeto.",
                                     objetoComCaminho(false));
    }
    lista << descreverFerramenta(u"ver_tarefas",
                                 u"Mostra as tarefas em segundo plano desta conversa e como terminaram.",
                                 Json{{"type", "object"}, {"properties", Json::object()}});
    return lista;
}

bool ferramentaDisponivelNestaPlataforma(const QString& nome) {
    return nome != u"ver_aparelho" && nome != u"controlar_aparelho";
}

bool ferramentaTemEfeito(const QString& nome) {
    return !(nome == u"ler_arquivo" || nome == u"listar_pasta" || nome == u"encontrar_arquivos" ||
             nome == u"buscar_arquivos" || nome == u"ver_tarefas" ||
             nome == u"ver_trabalhos_em_segundo_plano" || nome == u"ler_pagina" || nome == u"pesquisar_web");
}

QString rotuloEmCurso(const PedidoFerramenta& pedido) {
    const QString caminho = argumentoTexto(pedido, "caminho");
    if (pedido.nome == u"ler_arquivo") return idioma::t(u"Lendo "_qs) + caminho;
    if (pedido.nome == u"listar_pasta")
        return idioma::t(u"Listando "_qs) + (caminho.isEmpty() ? u"."_qs : caminho);
    if (pedido.nome == u"ver_tarefas") return idioma::t(u"Consultando as tarefas"_qs);
    if (!caminho.isEmpty()) return idioma::t(u"Usando "_qs) + pedido.nome + u" em "_qs + caminho;
    return idioma::t(u"Usando "_qs) + pedido.nome;
}

QString instrucaoDeFerramentas(const QList<FerramentaSpec>& ferramentas,
                               const std::optional<Projeto>& projeto) {
    if (ferramentas.isEmpty()) return {};
    QStringList nomes;
    for (const FerramentaSpec& f : ferramentas)
        nomes << f.nome;
    QString texto = idioma::t(u"Ferramentas disponíveis nesta resposta: "_qs) + nomes.join(u", "_qs) +
                    idioma::t(u". Use-as para conferir antes de afirmar; nunca invente o resultado de uma "
                              u"ferramenta que não executou."_qs);
    if (projeto && !projeto->remoto() && !projeto->naRede() && !projeto->caminho.isEmpty())
        texto += idioma::t(u" Os caminhos são relativos à pasta do projeto "_qs) + projeto->caminho + u"."_qs;
    return texto;
}

} // namespace ferramentas

Ferramentas& Ferramentas::instance() {
    static Ferramentas f;
    return f;
}

QCoro::Task<RespostaFerramenta> Ferramentas::atender(PedidoFerramenta pedido, QString conversaId,
                                                     std::optional<Projeto> projeto, QString nomeDoProjeto,
                                                     QString turnoId) {
    Q_UNUSED(nomeDoProjeto)
    Q_UNUSED(turnoId)
    if (pedido.argumentosIlegiveis)
        co_return resultado(pedido, false,
                            u"Os argumentos de "_qs + pedido.nome +
                                u" não são um JSON válido e nada foi executado. Chegou isto: "_qs +
                                pedido.textoBruto,
                            u"Argumentos ilegíveis"_qs);
    if (pedido.nome == u"ver_tarefas") co_return verTarefas(pedido, conversaDeExecucao(conversaId));
    if (ehDeArquivo(pedido.nome)) {
        if (!projeto || projeto->remoto() || projeto->naRede())
            co_return resultado(pedido, false,
                                idioma::t(u"Esta conversa não tem um projeto local para esta ferramenta."_qs),
                                pedido.nome);
        co_return pedido.nome == u"ler_arquivo" ? lerArquivo(pedido, *projeto)
                                                : listarPasta(pedido, *projeto);
    }
    co_return resultado(pedido, false, idioma::t(u"Ferramenta desconhecida: "_qs) + pedido.nome, pedido.nome);
}

QCoro::Task<RespostaFerramenta> Ferramentas::executar(QString nome, Json argumentos, QString conversaId) {
    Q_UNUSED(conversaId)
    PedidoFerramenta pedido;
    pedido.nome = nome;
    pedido.argumentos = argumentos;
    if (nome != u"ler_pagina"_qs)
        co_return resultado(pedido, false, idioma::t(u"Ferramenta desconhecida: "_qs) + nome, nome);
    const QString url = argumentoTexto(pedido, "url");
    try {
        QString texto = co_await LeitorDePagina::ler(url);
        co_return resultado(pedido, true, std::move(texto), u"Lendo"_qs, url);
    } catch (const FalhaLeituraPagina& f) {
        co_return resultado(pedido, false, f.mensagem(), u"Lendo"_qs, url);
    } catch (...) {
        co_return resultado(pedido, false, depuracao::textoDoErro(std::current_exception()), u"Lendo"_qs,
                            url);
    }
}
