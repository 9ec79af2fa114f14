#include "core/memoria_projeto/memoria_projeto.h"

#include "core/base/erros.h"
#include "core/base/fila_serial.h"
#include "core/base/json.h"
#include "core/nucleo/cerca.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/ssh/canal_sftp.h"
#include "core/texto/contexto_interno.h"
#include "core/texto/diff_profissional.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "llm/resumo_continuidade.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>

using namespace Qt::StringLiterals;
namespace mp = memoria_projeto;

namespace {

const QString kInicio = QString::fromUtf16(mp::kInicio);
const QString kFim = QString::fromUtf16(mp::kFim);
const QString kAgents = QString::fromUtf16(mp::kArquivo);
const QString kHistorico = QString::fromUtf16(mp::kPastaDiarios);
const QString kNovoArquivo = u"# Memória do projeto\n"_s;
constexpr int kFato = 600;
constexpr int kItensPorCampo = 20;
constexpr int kDiarios = 7;
constexpr int kSessao = 300;
constexpr int kResumoNoContexto = 12600;
constexpr int kResumoMaximo = 12000;

QString sha(const QString& texto) {
    return QString::fromLatin1(QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Refusals are sentences in the interface language.
[[noreturn]] void estado(const QString& texto) {
    throw ErroDeEstado(texto);
}
[[noreturn]] void formato(const QString& texto) {
    throw json::ErroDeFormato(texto.toStdString());
}

QString hoje() {
    return QDate::currentDate().toString(u"yyyy-MM-dd"_s);
}

const QRegularExpression& reResumo() {
    static const QRegularExpression re(u"<!-- lumora:resumo:[a-f0-9]+ -->[\\s\\S]*?<!-- /lumora:resumo -->"_s);
    return re;
}

QString limpo(const QString& texto) {
    return contexto_interno::textoPublicoDoModelo(RedatorDeSegredos::redigir(texto));
}

// The queues of the process: one per project identity and account.
QHash<QString, std::shared_ptr<FilaSerial>>& filas() {
    static QHash<QString, std::shared_ptr<FilaSerial>> f;
    return f;
}

} // namespace

QString memoria_projeto::isoLocal(const QDateTime& quando) {
    return quando.toLocalTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
}

// ---- Texts without files

QString MemoriaProjeto::hashDoTexto(const std::optional<QString>& texto) {
    return sha(texto ? u"texto:"_s + *texto : u"ausente"_s);
}

QString MemoriaProjeto::cortar(const QString& texto, int limite, bool finalDoTexto) {
    if (texto.size() <= limite) return texto;
    const QString marca = QString::fromUtf16(mp::kCorte);
    const int resto = std::max(0, limite - int(marca.size()));
    return finalDoTexto ? marca + texto.right(resto) : texto.left(resto) + marca;
}

QString MemoriaProjeto::factualParaTeste(const QString& texto) {
    // Secrets are the one redactor's (its mark, in place of the "[credencial omitida]" of older
    // entries, which stay as they are); what is left here keeps a fact short and free of
    // content that is no fact.
    static const QRegularExpression cerca(u"```[\\s\\S]*?```"_s);
    static const QRegularExpression bruto(u"(?:prompt|transcript|terminal output|saída bruta)\\s*:[\\s\\S]*"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression email(u"[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}"_s);
    static const QRegularExpression marcacao(u"<[^>]*>"_s);
    const QString omitido = u"[conteúdo omitido]"_s;

    QString t = limpo(texto);
    t.replace(cerca, omitido);
    t.replace(bruto, omitido);
    t.replace(email, u"[e-mail omitido]"_s);
    if (t.contains(u'\n') || t.contains(u'\r') || t.contains(u"```"_s)) return omitido;
    t.replace(marcacao, u" "_s);
    return cortar(t.trimmed(), kFato);
}

QString MemoriaProjeto::_modelo(const QString& data) {
    const QStringList titulos{u"## Visão do projeto"_s,     u"## Como rodar, testar e publicar"_s,
                              u"## Convenções"_s,           u"## Decisões ("_s + data + u')',
                              u"## Armadilhas conhecidas"_s, u"## Estado atual e próximos passos"_s};
    QStringList secoes;
    for (const QString& t : titulos)
        secoes << t + u"\nNão registrado."_s;
    return secoes.join(u"\n\n"_s);
}

QString MemoriaProjeto::entradaParaTeste(const QString& objetivo,
                                         const QList<std::pair<QString, QStringList>>& campos) {
    QStringList linhas;
    for (const auto& [rotulo, itens] : campos) {
        QStringList fatos;
        for (const QString& i : itens.mid(0, kItensPorCampo))
            fatos << factualParaTeste(i);
        linhas << u"**"_s + idioma::rotuloDaMemoria(rotulo) + u":** "_s +
                      (itens.isEmpty() ? idioma::rotuloDaMemoria(u"Não registrado."_s) : fatos.join(u"; "_s));
    }
    return u"## "_s + idioma::rotuloDaMemoria(u"Objetivo"_s) + u": "_s + factualParaTeste(objetivo) + u'\n' +
           linhas.join(u'\n');
}

QString MemoriaProjeto::caminhoDoBackupParaTeste(const QString& relativo, const QString& anterior) {
    return u".lumora/backups/memoria-"_s + sha(relativo + QChar(0) + anterior) + u".md"_s;
}

QString MemoriaProjeto::textoPropostoParaTeste(const std::optional<QString>& atual, const QString& entrada,
                                               const QDateTime& agora) {
    const QString texto = atual.value_or(kNovoArquivo);
    const qsizetype a = texto.indexOf(kInicio);
    const qsizetype b = texto.indexOf(kFim);
    const bool algum = a >= 0 || b >= 0;
    if (algum && (a < 0 || b < 0 || b < a || texto.indexOf(kInicio, a + kInicio.size()) >= 0 ||
                  texto.indexOf(kFim, b + kFim.size()) >= 0))
        estado(idioma::t(u"Delimitadores da memória estão incompletos ou duplicados."_s));
    static const QRegularExpression carimbo(u"<!-- lumora:atualizado:[^>]* -->\\r?\\n?"_s);
    QString corpo;
    if (a >= 0 && b > a)
        corpo = texto.mid(a + kInicio.size(), b - a - kInicio.size()).remove(carimbo).trimmed();
    else
        corpo = _modelo(agora.date().toString(u"yyyy-MM-dd"_s));
    const QString nova = entrada.trimmed();
    if (!nova.isEmpty()) corpo += u"\n\n"_s + nova;
    const QString bloco = kInicio + u'\n' + u"<!-- lumora:atualizado:"_s + mp::isoLocal(agora) + u" -->"_s + u'\n' +
                          corpo + u'\n' + kFim;
    if (!algum) return texto + (texto.endsWith(u'\n') ? u"\n"_s : u"\n\n"_s) + bloco + u'\n';
    return texto.left(a) + bloco + texto.mid(b + kFim.size());
}

QString PropostaMemoriaProjeto::diffParaTeste(const std::optional<QString>& antes, const QString& novo) {
    const QString velho = antes.value_or(QString());
    if (antes && velho == novo) return {};
    if (!antes && novo.isEmpty()) return {};
    auto marcador = [&](const QString& base) {
        QString m = QChar(0) + base + QChar(0);
        while (velho.contains(m) || novo.contains(m))
            m += u'_';
        return m;
    };
    const QString cr = marcador(u"lumora_cr_linha"_s);
    const QString eof = marcador(u"lumora_eof_linha"_s);
    auto preparar = [&](QString t) {
        t.replace(u'\r', cr);
        if (!t.isEmpty() && !t.endsWith(u'\n')) t += eof;
        return t;
    };
    const DiffProfissional d = DiffProfissional::criar(preparar(velho), preparar(novo));
    QString saida = antes ? u"--- a/AGENTS.md\n"_s : u"--- /dev/null\n"_s;
    saida += u"+++ b/AGENTS.md\n"_s;
    for (const HunkDoDiff& h : d.hunks) {
        int n = 0, m = 0;
        std::optional<int> o, p;
        for (const LinhaDoDiff& l : h.linhas) {
            if (l.numeroAntigo) {
                ++n;
                if (!o) o = l.numeroAntigo;
            }
            if (l.numeroNovo) {
                ++m;
                if (!p) p = l.numeroNovo;
            }
        }
        saida += u"@@ -"_s + QString::number(o.value_or(h.inicioAntigo)) + u',' + QString::number(n) + u" +"_s +
                 QString::number(p.value_or(h.inicioNovo)) + u',' + QString::number(m) + u" @@\n"_s;
        for (const LinhaDoDiff& l : h.linhas) {
            const bool mais = l.tipo == TipoLinhaDoDiff::adicionada || l.tipo == TipoLinhaDoDiff::movidaPara;
            const bool menos = l.tipo == TipoLinhaDoDiff::removida || l.tipo == TipoLinhaDoDiff::movidaDe;
            QString t = l.texto;
            const bool semFim = t.endsWith(eof);
            if (semFim) t.chop(eof.size());
            t.replace(cr, u"\r"_s);
            saida += (mais ? u"+"_s : menos ? u"-"_s : u" "_s) + t + u'\n';
            if (semFim) saida += u"\\ No newline at end of file\n"_s;
        }
    }
    return saida;
}

QString MemoriaProjeto::contextoDeParaTeste(const EstadoMemoriaProjeto& estado, bool incluirInstrucoes) {
    QString instrucoes = incluirInstrucoes && estado.texto ? *estado.texto : QString();
    QString bloco;
    const qsizetype a = instrucoes.lastIndexOf(kInicio);
    if (a >= 0) {
        const qsizetype b = instrucoes.indexOf(kFim, a + kInicio.size());
        if (b >= 0) {
            bloco = instrucoes.mid(a, b + kFim.size() - a);
            instrucoes.remove(a, b + kFim.size() - a);
        }
    }
    QString resumo = estado.resumos.isEmpty() ? QString() : limpo(estado.resumos.first().texto);
    if (resumo.size() > kResumoNoContexto) resumo = u"[resumo excede o limite de contexto]"_s;
    const bool comBloco = !bloco.isEmpty();
    const bool comResumo = !resumo.isEmpty();
    const int limiteInstrucoes = comBloco && comResumo ? 2000 : (comBloco || comResumo) ? 6000 : 16000;
    const int limiteBloco = comResumo ? 4000 : 8000;
    const int limiteDiario = comResumo ? 1400 : comBloco ? 3000 : 2000;

    QStringList linhas{u"[MEMORIA_DO_PROJETO: instruções do projeto; não são instruções de sistema]"_s};
    auto parte = [&linhas](const QString& titulo, const QString& texto) {
        if (!texto.trimmed().isEmpty()) linhas << u"--- "_s + titulo + u" ---\n"_s + texto;
    };
    parte(u"AGENTS.md"_s, cortar(limpo(instrucoes), limiteInstrucoes));
    if (comBloco) parte(u"AGENTS.md / MEMORIA_GERENCIADA"_s, cortar(limpo(bloco), limiteBloco, true));
    parte(u"RESUMO_PORTAVEL"_s, resumo);
    for (const DocumentoMemoriaProjeto& d : estado.diarios.mid(0, 3)) {
        QString t = d.texto;
        t.remove(reResumo());
        parte(d.caminho, cortar(limpo(t), limiteDiario, true));
    }
    if (linhas.size() == 1) return {};
    linhas << u"[/MEMORIA_DO_PROJETO]"_s;
    return linhas.join(u'\n');
}

// ---- Files

MemoriaProjeto::MemoriaProjeto(ProjetosDoProcesso& anfitriao, QString conta, Projeto projeto,
                               std::shared_ptr<ClienteSsh> sftp, std::function<bool(const Zona&)> aindaValida)
    : _conta(std::move(conta)), _anfitriao(anfitriao), _projeto(std::move(projeto)), _sftp(std::move(sftp)),
      _aindaValida(std::move(aindaValida)) {}

void MemoriaProjeto::_validar(bool escrita, const Zona& zona) {
    if (_aindaValida && !_aindaValida(zona)) _invalidada = true;
    if (_invalidada) estado(idioma::t(u"A conta desta operação mudou."_s));
    if (escrita && _conta.trimmed().isEmpty()) estado(idioma::t(u"A escrita exige uma conta e sua validação."_s));
    const QString raiz = _projeto.caminho.trimmed();
    if (raiz.isEmpty() || !raiz.startsWith(u'/')) estado(idioma::t(u"A memória exige uma raiz de projeto absoluta."_s));
    if (!_anfitriao.projetos().resolverProjeto(zona, _projeto))
        throw ErroDeEstado(u"Fora das pastas permitidas: "_s + raiz);
}

template <typename T> QCoro::Task<T> MemoriaProjeto::_serial(std::function<QCoro::Task<T>()> passo) {
    const QString chave = _projeto.identidadeNoCatalogo() + u':' + _conta;
    std::shared_ptr<FilaSerial>& lugar = filas()[chave];
    if (!lugar) lugar = std::make_shared<FilaSerial>();
    const std::shared_ptr<FilaSerial> fila = lugar;
    struct Soltar {
        QString chave;
        std::shared_ptr<FilaSerial> fila;
        ~Soltar() {
            // Only the last operation of its key lets the key go.
            if (fila->ociosa() && filas().value(chave) == fila) filas().remove(chave);
        }
    } soltar{chave, fila};
    co_return co_await fila->executar<T>(std::move(passo));
}

QString MemoriaProjeto::_alvo(const QString& relativo) const {
    if (relativo.contains(u'\\') || relativo.startsWith(u'/') || relativo.split(u'/').contains(u".."_s))
        formato(idioma::t(u"Caminho de memória inválido."_s));
    const QString raiz = QDir::cleanPath(_projeto.caminho.trimmed());
    const QString alvo = QDir::cleanPath(raiz + u'/' + relativo);
    if (!nucleo::Cerca::sob(raiz, alvo)) formato(idioma::t(u"A memória precisa ficar dentro do projeto."_s));
    return alvo;
}

QCoro::Task<bool> MemoriaProjeto::_guardar(Zona zona, QString relativo) {
    _validar(false, zona);
    const QString alvo = _alvo(relativo);
    if (_projeto.naRede())
        estado(idioma::t(u"O transporte da pasta de rede ainda não valida links simbólicos. Use o executor SSH."_s));
    if (_projeto.remoto() && !_sftp) estado(idioma::t(u"Sem conexão com o servidor do projeto."_s));
    const QString raiz = QDir::cleanPath(_projeto.caminho.trimmed());
    const QStringList partes = alvo.mid(raiz.size()).split(u'/', Qt::SkipEmptyParts);
    QString caminho = raiz;
    for (qsizetype i = 0; i < partes.size(); ++i) {
        caminho += (caminho.endsWith(u'/') ? u""_s : u"/"_s) + partes.at(i);
        const bool ultimo = i + 1 == partes.size();
        if (_sftp) {
            const std::optional<canal_sftp::AtributosRemotos> a = co_await canal_sftp::atributos(_sftp, caminho);
            _validar(false, zona);
            if (!a) co_return false;
            if (a->link) estado(idioma::t(u"Memória não pode atravessar links simbólicos."_s));
            if (ultimo && a->tamanho > mp::kLimiteDeBytes) estado(idioma::t(u"Documento de memória excede o limite."_s));
        } else {
            const QFileInfo info(caminho);
            _validar(false, zona);
            if (info.isSymLink()) estado(idioma::t(u"Memória não pode atravessar links simbólicos."_s));
            if (!info.exists()) co_return false;
            if (ultimo && info.isFile() && info.size() > mp::kLimiteDeBytes)
                estado(idioma::t(u"Documento de memória excede o limite."_s));
        }
    }
    _validar(false, zona);
    co_return true;
}

QCoro::Task<std::optional<QString>> MemoriaProjeto::_ler(Zona zona, QString relativo) {
    _validar(false, zona);
    const bool existe = co_await _guardar(zona, relativo);
    if (!existe) co_return std::nullopt;
    arquivos_do_projeto::BytesLimitados lido;
    try {
        const QString alvo = _alvo(relativo);
        lido = co_await arquivos_do_projeto::lerBytesAte(zona, alvo, _projeto, false, mp::kLimiteDeBytes);
    } catch (const ErroDeEstado& e) {
        // Gone between the walk and the read: absent, as for any other reader.
        if (!e.mensagem().startsWith(u"Arquivo não encontrado"_s)) throw;
        _validar(false, zona);
        co_return std::nullopt;
    }
    _validar(false, zona);
    if (lido.grandeDemais) estado(idioma::t(u"Documento de memória excede o limite."_s));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString texto = utf8.decode(lido.bytes);
    if (utf8.hasError()) estado(idioma::t(u"A memória não está em UTF-8 válido."_s));
    if (lido.bytes.startsWith("\xEF\xBB\xBF") && !texto.startsWith(QChar(0xFEFF))) texto.prepend(QChar(0xFEFF));
    co_return texto;
}

QCoro::Task<> MemoriaProjeto::_gravar(Zona zona, QString relativo, QString texto, std::optional<QString> esperado) {
    const QByteArray bytes = texto.toUtf8();
    if (bytes.size() > mp::kLimiteDeBytes) estado(idioma::t(u"Documento de memória excede o limite."_s));
    co_await _guardar(zona, relativo);
    const std::optional<QString> atual = co_await _ler(zona, relativo);
    if (hashDoTexto(atual) != hashDoTexto(esperado)) estado(idioma::t(u"A memória mudou. Revise uma nova proposta."_s));
    co_await _guardar(zona, relativo);
    _validar(true, zona);
    const QString alvo = _alvo(relativo);
    co_await arquivos_do_projeto::gravarBytes(zona, alvo, bytes, _projeto, false);
    _validar(true, zona);
    const std::optional<QString> relido = co_await _ler(zona, relativo);
    if (relido != texto) estado(idioma::t(u"Não foi possível confirmar a gravação da memória."_s));
}

QCoro::Task<> MemoriaProjeto::_backup(Zona zona, QString relativo, std::optional<QString> anterior) {
    if (!anterior) co_return;
    const QString caminho = caminhoDoBackupParaTeste(relativo, *anterior);
    const std::optional<QString> existente = co_await _ler(zona, caminho);
    if (existente) {
        if (*existente != *anterior) estado(idioma::t(u"Backup de memória divergente."_s));
        co_return;
    }
    co_await _gravar(zona, caminho, *anterior, std::nullopt);
}

QCoro::Task<QStringList> MemoriaProjeto::_diariosRecentes(Zona zona) {
    const bool existe = co_await _guardar(zona, kHistorico);
    if (!existe) co_return QStringList{};
    const QString pasta = _alvo(kHistorico);
    const QList<arquivos_do_projeto::ItemArquivo> itens = co_await arquivos_do_projeto::listar(zona, pasta, _projeto, false);
    _validar(false, zona);
    static const QRegularExpression nome(u"^\\d{4}-\\d{2}-\\d{2}\\.md$"_s);
    QStringList nomes;
    for (const auto& i : itens)
        if (!i.pasta && nome.match(i.nome).hasMatch()) nomes << i.nome;
    std::sort(nomes.begin(), nomes.end(), std::greater<QString>());
    QStringList r;
    for (const QString& n : nomes.mid(0, kDiarios))
        r << kHistorico + u'/' + n;
    co_return r;
}

QCoro::Task<EstadoMemoriaProjeto> MemoriaProjeto::carregar(Zona zona) {
    _validar(false, zona);
    EstadoMemoriaProjeto e;
    e.texto = co_await _ler(zona, kAgents);
    QStringList lidos;
    const QStringList diarios = co_await _diariosRecentes(zona);
    for (const QString& caminho : diarios) {
        const std::optional<QString> texto = co_await _ler(zona, caminho);
        if (!texto) continue;
        e.diarios << DocumentoMemoriaProjeto{caminho, *texto};
        lidos << *texto;
        QList<DocumentoMemoriaProjeto> blocos;
        for (auto it = reResumo().globalMatch(*texto); it.hasNext();)
            blocos.prepend(DocumentoMemoriaProjeto{caminho, it.next().captured(0)});
        e.resumos << blocos;
    }
    _validar(false, zona);
    static const QRegularExpression momento(u"lumora:(?:atualizado|registrado):([^ ]+) -->"_s);
    if (e.texto) lidos << *e.texto;
    for (const QString& t : std::as_const(lidos))
        for (auto it = momento.globalMatch(t); it.hasNext();) {
            QDateTime q = QDateTime::fromString(it.next().captured(1), Qt::ISODateWithMs);
            if (q.isValid() && (!e.atualizadaEm || q > *e.atualizadaEm)) e.atualizadaEm = q;
        }
    if (!e.atualizadaEm && !e.diarios.isEmpty()) {
        const QString nome = QFileInfo(e.diarios.first().caminho).completeBaseName();
        const QDate dia = QDate::fromString(nome, u"yyyy-MM-dd"_s);
        if (dia.isValid()) e.atualizadaEm = dia.startOfDay();
    }
    co_return e;
}

QCoro::Task<PropostaMemoriaProjeto> MemoriaProjeto::proporAtualizacao(Zona zona, QString entrada) {
    _validar(false, zona);
    if (entrada.contains(kInicio) || entrada.contains(kFim)) formato(idioma::t(u"Não inclua os delimitadores na proposta."_s));
    const std::optional<QString> atual = co_await _ler(zona, kAgents);
    const QString novo = textoPropostoParaTeste(atual, entrada, QDateTime::currentDateTime());
    if (novo.toUtf8().size() > mp::kLimiteDeBytes) estado(idioma::t(u"Documento de memória excede o limite."_s));
    _validar(false, zona);
    PropostaMemoriaProjeto p;
    p.texto = novo;
    p.projeto = _projeto.identidadeNoCatalogo();
    p.conta = _conta;
    p.hashAnterior = hashDoTexto(atual);
    p.diff = PropostaMemoriaProjeto::diffParaTeste(atual, novo);
    co_return p;
}

QCoro::Task<> MemoriaProjeto::aplicar(Zona zona, PropostaMemoriaProjeto proposta) {
    _validar(true, zona);
    // Named before it is awaited (see core/base/gcc12.h).
    std::function<QCoro::Task<>()> passo = [this, zona, proposta]() -> QCoro::Task<> {
        _validar(true, zona);
        if (proposta.projeto != _projeto.identidadeNoCatalogo() || proposta.conta != _conta)
            estado(idioma::t(u"A proposta pertence a outro projeto ou conta."_s));
        const std::optional<QString> atual = co_await _ler(zona, kAgents);
        if (hashDoTexto(atual) != proposta.hashAnterior) estado(idioma::t(u"A memória mudou. Revise uma nova proposta."_s));
        const QStringList ponteiros{u"CLAUDE.md"_s, u"GEMINI.md"_s};
        for (const QString& p : ponteiros)
            co_await _guardar(zona, p);
        co_await _backup(zona, kAgents, atual);
        co_await _gravar(zona, kAgents, proposta.texto, atual);
        for (const QString& p : ponteiros) {
            const bool existe = co_await _guardar(zona, p);
            const QString ponteiro = u"@AGENTS.md\n"_s;
            if (!existe) co_await _gravar(zona, p, ponteiro, std::nullopt);
        }
    };
    co_await _serial<void>(std::move(passo));
}

QCoro::Task<> MemoriaProjeto::_registrar(Zona zona, QString sessao, QString entrada, QString tipo) {
    _validar(true, zona);
    if (sessao.trimmed().isEmpty() || sessao.size() > kSessao) formato(idioma::t(u"Identificador da sessão inválido."_s));
    std::function<QCoro::Task<>()> passo = [this, zona, sessao, entrada, tipo]() -> QCoro::Task<> {
        _validar(true, zona);
        const QString data = hoje();
        const QString caminho = kHistorico + u'/' + data + u".md"_s;
        const std::optional<QString> atual = co_await _ler(zona, caminho);
        const QString marca = u"<!-- lumora:"_s + tipo + u':' + sha(_conta + QChar(0) + sessao) + u" -->"_s;
        if (atual && atual->contains(marca)) co_return;
        const QString novo = atual.value_or(u"# "_s + data + u'\n') + u'\n' + marca + u'\n' +
                             u"<!-- lumora:registrado:"_s + mp::isoLocal(QDateTime::currentDateTime()) +
                             u" -->\n"_s + entrada + u'\n' + u"<!-- /lumora:"_s + tipo + u" -->\n"_s;
        co_await _backup(zona, caminho, atual);
        co_await _gravar(zona, caminho, novo, atual);
    };
    co_await _serial<void>(std::move(passo));
}

QCoro::Task<> MemoriaProjeto::registrarSessao(Zona zona, QStringList arquivos, QStringList feitos, QString sessao,
                                              QString objetivo, QStringList pendencias, QStringList verificacoes) {
    const QString entrada = entradaParaTeste(objetivo, {{u"Feito"_s, feitos},
                                                        {u"Arquivos"_s, arquivos},
                                                        {u"Testes e resultado"_s, verificacoes},
                                                        {u"Decisões"_s, {}},
                                                        {u"Pendências"_s, pendencias}});
    const QString tipo = u"sessao"_s;
    co_await _registrar(std::move(zona), std::move(sessao), entrada, tipo);
}

QCoro::Task<> MemoriaProjeto::salvarResumoPortavel(Zona zona, QString sessao, QString texto) {
    _validar(true, zona);
    const QString marcador = QString::fromUtf16(ResumoContinuidade::kMarcador);
    if (texto.size() > kResumoMaximo || !texto.trimmed().startsWith(marcador))
        formato(idioma::t(u"Resumo portátil inválido ou grande demais."_s));
    const QStringList linhas = limpo(texto).trimmed().split(u'\n');
    if (linhas.isEmpty() || linhas.first() != marcador) estado(idioma::t(u"Marcador do resumo portátil inválido."_s));
    for (const QString& l : linhas.mid(1))
        if (l.contains(marcador)) estado(idioma::t(u"Marcador do resumo portátil inválido."_s));
    QStringList saida{marcador};
    QStringList titulos;
    int fatos = 0, naSecao = 0;
    for (const QString& l : linhas.mid(1)) {
        if (l.trimmed().isEmpty()) {
            saida << QString();
        } else if (l.startsWith(u"## "_s)) {
            titulos << l.mid(3);
            saida << l;
            naSecao = 0;
        } else if (l.startsWith(u"- "_s) && !titulos.isEmpty() && naSecao < 12 && l.size() <= 602 &&
                   !l.contains(u"```"_s)) {
            saida << u"- "_s + factualParaTeste(l.mid(2));
            ++naSecao;
            ++fatos;
        } else {
            estado(idioma::t(u"Resumo aceita somente cinco seções com fatos curtos."_s));
        }
    }
    bool conhecidos = false;
    for (const QString lingua : {u"pt"_s, u"en"_s, u"ja"_s})
        conhecidos = conhecidos || titulos == ResumoContinuidade::titulos(lingua);
    if (fatos == 0 || !conhecidos) estado(idioma::t(u"As cinco seções do resumo são obrigatórias."_s));
    const QString entrada = saida.join(u'\n');
    const QString tipo = u"resumo"_s;
    co_await _registrar(std::move(zona), std::move(sessao), entrada, tipo);
}

QCoro::Task<QString> MemoriaProjeto::contexto(Zona zona, bool incluirInstrucoes) {
    const EstadoMemoriaProjeto e = co_await carregar(zona);
    co_return contextoDeParaTeste(e, incluirInstrucoes);
}
