#include "ia_local/ia_local.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/texto/idioma.h"
#include "ia_local/logos.h"
#include "ia_local/ponte/ponte_pc.h"
#include "ia_local/servidor_local/controlador_servidor_local.h"
#include "plataforma/pastas.h"
#include "plataforma/sonda_de_hardware.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>
#include <algorithm>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString kLocal = QString::fromUtf16(IaLocal::kProvedor);
// "config.json" is a few hundred bytes; a larger file is not ours.
constexpr qint64 kTetoDaConfig = 1'048'576;
// Deeper nesting than any reader of ours walks is no file of ours.
constexpr std::size_t kProfundidadeDoJson = 1024;

QString aspas(const QString& s) {
    // A JSON string, its escapes written.
    return json::texto(json::js(s));
}

// A field's text: a number by its digits (a whole one without a fraction), an array or an
// object in its compact form; a missing or null field is the empty text.
QString textoDe(const Json* v) {
    if (!v) return {};
    switch (v->type()) {
    case Json::value_t::string:
        return json::qs(*v);
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: {
        const double d = v->get<double>();
        return d == std::floor(d) && std::fabs(d) < 9e15 ? QString::number(qint64(d)) : QString::number(d);
    }
    case Json::value_t::boolean:
        return v->get<bool>() ? u"true"_s : u"false"_s;
    case Json::value_t::array:
    case Json::value_t::object:
        return json::texto(*v);
    default:
        return {};
    }
}

bool verdadeiro(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v && v->is_boolean() && v->get<bool>();
}

// A measured rate as a number: a whole one written without a fraction, as the phones read it.
Json numero(double d) {
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15) return qint64(d);
    return d;
}

} // namespace

QCoro::Task<std::optional<CredencialDaConta>> AnfitriaoDaIaLocal::credencialDaPonte() {
    co_return std::nullopt;
}

// ---- The configuration

ConfigIaLocal ConfigIaLocal::fromJson(const Json& o) {
    ConfigIaLocal c;
    c.ativo = verdadeiro(o, "ativo");
    c.nuvemQuandoNaoAguentar = verdadeiro(o, "nuvemQuandoNaoAguentar");
    c.preferirCuda = verdadeiro(o, "preferirCuda");
    c.pastaDeModelos = textoDe(json::campo(o, "pastaDeModelos"));
    c.modeloAtivo = textoDe(json::campo(o, "modeloAtivo"));
    if (const Json* contexto = json::campo(o, "contexto")) {
        if (!contexto->is_number()) throw std::runtime_error("contexto não é um número");
        const double d = contexto->get<double>();
        // A context beyond any model's is a damaged file, not a size to ask an engine for.
        if (!std::isfinite(d) || d < 1 || d > 1e9) throw std::runtime_error("contexto fora do intervalo");
        c.contexto = qint64(d);
    }
    if (const Json* licencas = json::campo(o, "licencasAceitas")) {
        if (!licencas->is_array()) throw std::runtime_error("licencasAceitas não é uma lista");
        for (const Json& v : *licencas)
            c.licencasAceitas.insert(textoDe(&v));
    }
    return c;
}

QByteArray ConfigIaLocal::toJson() const {
    QStringList licencas(licencasAceitas.begin(), licencasAceitas.end());
    std::sort(licencas.begin(), licencas.end());
    QStringList lista;
    for (const QString& l : licencas)
        lista << aspas(l);
    const auto b = [](bool v) { return v ? u"true"_s : u"false"_s; };
    const QString texto = u"{\"ativo\":"_s + b(ativo) + u",\"pastaDeModelos\":"_s + aspas(pastaDeModelos) +
                          u",\"modeloAtivo\":"_s + aspas(modeloAtivo) + u",\"contexto\":"_s +
                          QString::number(contexto) + u",\"nuvemQuandoNaoAguentar\":"_s +
                          b(nuvemQuandoNaoAguentar) + u",\"preferirCuda\":"_s + b(preferirCuda) +
                          u",\"licencasAceitas\":["_s + lista.join(u',') + u"]}"_s;
    return texto.toUtf8();
}

// ---- The service

IaLocal::IaLocal(std::unique_ptr<AnfitriaoDaIaLocal> anfitriao, std::optional<QString> pastaDoSuporte,
                 QObject* pai)
    : QObject(pai), _anfitriao(std::move(anfitriao)), _pastaDoSuporte(std::move(pastaDoSuporte)) {}

IaLocal::~IaLocal() = default;

QString IaLocal::pastaPadraoDeModelos() const {
    const QString home = pastasConhecidas ? pastasConhecidas->home : PastasConhecidas::doProcesso().home;
    // Without a home folder the default would be relative to wherever the program was started,
    // and models would be looked for (and land) there: the application's own data is used instead.
    if (home.isEmpty())
        return QDir(_pastaDoSuporte ? QFileInfo(*_pastaDoSuporte).path() : pastas::suporteDoApp())
            .filePath(u"LumoraIA/modelos"_s);
    return modelos_no_pc::pastaPadrao(home);
}
QString IaLocal::pastaDeModelos() const {
    return config.pastaDeModelos.isEmpty() ? pastaPadraoDeModelos() : config.pastaDeModelos;
}

bool IaLocal::cudaInstalado() const {
    const auto cuda = motor.pastaCuda();
    return cuda && QFileInfo(QDir(*cuda).filePath(u"llama-server"_s)).isFile();
}

MotorParaPonte IaLocal::motorParaPonte() const {
    MotorParaPonte m;
    m.estado = nomeDoEstado(motor.estado());
    if (motor.estado() == EstadoDoMotor::ligado) m.endereco = motor.baseUrl();
    m.chave = motor.chave();
    m.apelido = motor.pedido() ? motor.pedido()->apelido : QString();
    return m;
}

QCoro::Task<Json> IaLocal::retratoParaAparelhos() {
    QPointer<IaLocal> eu(this);
    const auto agora = std::chrono::steady_clock::now();
    if (!perfil || !_retratoMedidoEm || agora - *_retratoMedidoEm > std::chrono::seconds(20)) {
        try {
            co_await analisar();
            if (eu) _retratoMedidoEm = std::chrono::steady_clock::now();
        } catch (const std::exception&) {
        }
        if (!eu) co_return Json::object();
    }
    if (modelosNoPc.isEmpty()) {
        try {
            co_await atualizarModelosNoPc();
        } catch (const std::exception&) {
        }
        if (!eu) co_return Json::object();
    }
    const HardwareTarefaLonga tarefas =
        co_await (medirTarefas ? medirTarefas() : hardware_tarefa_longa::detectarHardwareTarefaLonga());
    if (!eu) co_return Json::object();
    const bool ligado = motor.estado() == EstadoDoMotor::ligado;
    Json modelos = Json::array();
    for (const ModeloNoPc& m : modelosNoPc)
        modelos.push_back(Json{{"nome", json::js(m.apelido())}, {"tamanho", qint64(m.tamanho)}});
    // The keys in the order of their names, as the phones have always been given them.
    Json r{
        {"ativo", config.ativo},
        {"contexto", qint64(ligado && motor.pedido() ? motor.pedido()->contexto : config.contexto)},
        {"modelo", json::js(ligado && motor.pedido() ? motor.pedido()->apelido : QString())},
        {"modeloAtivo", json::js(config.modeloAtivo)},
        {"modelos", std::move(modelos)},
        {"motor", json::js(nomeDoEstado(motor.estado()))},
    };
    if (perfil) r["perfil"] = perfil->toJson();
    r["tarefas"] = Json{
        {"medido", tarefas.medido}, {"memoriaMb", qint64(tarefas.memoriaMb)}, {"nucleos", tarefas.nucleos}};
    r["tokensPorSegundo"] = motor.tokensPorSegundo() ? numero(*motor.tokensPorSegundo()) : Json();
    co_return r;
}

QCoro::Task<> IaLocal::iniciar() {
    if (_iniciado) co_return;
    _iniciado = true;
    QPointer<IaLocal> eu(this);
    try {
        pasta = _pastaDoSuporte.value_or(pastas::noSuporte(u"ia_local"_s));
        motor.pastaDeTrabalho = pasta;
        const QString arquivo = QDir(*pasta).filePath(u"config.json"_s);
        if (QFileInfo::exists(arquivo)) {
            // An unreadable file never keeps local AI from starting: its copy is kept aside,
            // the defaults are used and the person is told.
            bool ilegivel = false;
            try {
                const nucleo::Cerca cerca(*pasta);
                const std::optional<Json> doc =
                    json::tentarLer(cerca.ler(u"config.json"_s, kTetoDaConfig), kProfundidadeDoJson);
                if (!doc || !doc->is_object()) throw std::runtime_error("config.json não é um objeto JSON");
                config = ConfigIaLocal::fromJson(*doc);
            } catch (const std::exception& e) {
                depuracao::escrever(u"[ia-local] config.json ilegível: "_s + QString::fromUtf8(e.what()));
                ilegivel = true;
            }
            if (ilegivel) {
                QString copia;
                try {
                    copia = co_await ArquivoAtomico::preservarInvalido(arquivo);
                } catch (const std::exception& f) {
                    depuracao::escrever(u"[ia-local] guardar config.json: "_s + QString::fromUtf8(f.what()));
                }
                if (!eu) co_return;
                config = ConfigIaLocal{};
                _problemaDaConfiguracao =
                    copia.isEmpty()
                        ? idioma::t(u"Os ajustes da IA local estavam ilegíveis e voltaram ao padrão."_s)
                        : idioma::t(
                              u"Os ajustes da IA local estavam ilegíveis e voltaram ao padrão. Uma cópia "
                              u"do arquivo antigo ficou em {caminho}."_s)
                              .replace(u"{caminho}"_s, copia);
            }
        }
        if (!_ouvindo) {
            _ouvindo = true;
            connect(&motor, &MotorLocal::mudou, this, [this] {
                _notificar();
                _motorTalvezCaiu();
            });
        }
        co_await _iniciarDownloads();
        if (!eu) co_return;
        co_await motor.matarOrfao();
        if (!eu) co_return;
        co_await _limparOrfaosDoServidorLocal();
        if (!eu) co_return;
        _anfitriao->instalarDesvio(
            [eu](ProviderProfile perfil, QString modelo) -> QCoro::Task<std::optional<RotaDeMotor>> {
                if (!eu) co_return std::nullopt;
                co_return co_await eu->desvioNaGeracaoParaTeste(std::move(perfil), std::move(modelo));
            });
        _anfitriao->marcarQueSaiDoAr(kLocal);
        _contaAtual = _anfitriao->contaAtual();
        co_await _iniciarPonte();
        if (!eu) co_return;
        if (config.ativo)
            assincrono::soltar(_ligarAoAbrir(), u"[ia-local] "_s);
        else
            co_await _tirarProvedor();
    } catch (const std::exception& e) {
        qDebug().noquote() << u"[ia-local] iniciar: "_s + QString::fromUtf8(e.what());
        // The start may be tried again (the local AI page calls it when it opens): a start
        // that failed once must not leave local AI dead until the app restarts.
        if (eu) _iniciado = false;
    }
    if (eu) _notificar();
}

QCoro::Task<> IaLocal::ativar() {
    QPointer<IaLocal> eu(this);
    config.ativo = true;
    _notificar();
    std::exception_ptr falha;
    try {
        if (modelosNoPc.isEmpty()) co_await atualizarModelosNoPc();
        if (eu && !perfil) co_await analisar();
        if (eu) co_await ligarMotor();
    } catch (...) {
        falha = std::current_exception();
    }
    if (!eu) co_return;
    const bool ligado = motor.estado() == EstadoDoMotor::ligado;
    if (!ligado) {
        config.ativo = false;
        co_await _tirarProvedor();
        if (!eu) co_return;
    }
    co_await salvar();
    if (!eu) co_return;
    _sincronizarPonte();
    if (falha) std::rethrow_exception(falha);
}

QCoro::Task<> IaLocal::desativar() {
    QPointer<IaLocal> eu(this);
    co_await _pararServidorLocal();
    if (!eu) co_return;
    _largarSugestao();
    config.ativo = false;
    co_await salvar();
    if (!eu) co_return;
    if (_baixador) {
        const QList<DownloadPtr> vivos = _baixador->downloads;
        for (const DownloadPtr& d : vivos)
            if (d->estado == EstadoDoDownload::baixando || d->estado == EstadoDoDownload::naFila ||
                d->estado == EstadoDoDownload::conferindo)
                _baixador->pausar(d->modelo.id);
        co_await _baixador->ocioso();
        if (!eu) co_return;
    }
    co_await motor.desligar();
    if (!eu) co_return;
    co_await _tirarProvedor();
    if (!eu) co_return;
    _sincronizarPonte();
}

QCoro::Task<> IaLocal::encerrar() {
    _parado = true;
    QPointer<IaLocal> eu(this);
    if (_ponteDoPc) co_await _ponteDoPc->encerrar();
    if (!eu) co_return;
    co_await _pararServidorLocal();
    if (!eu) co_return;
    co_await motor.desligar(true);
}

// ---- The phone bridge

PonteDoPc& IaLocal::ponteDoPc() {
    if (!_ponteDoPc) {
        QPointer<IaLocal> eu(this);
        _ponteDoPc = std::make_unique<PonteDoPc>(
            [eu](bool ligar) -> QCoro::Task<> {
                if (!eu) co_return;
                if (ligar)
                    co_await eu->ativar();
                else
                    co_await eu->desativar();
            },
            [eu]() -> QCoro::Task<Json> {
                if (!eu) co_return Json::object();
                co_return co_await eu->retratoParaAparelhos();
            },
            [eu] {
                return eu ? eu->motorParaPonte() : MotorParaPonte{u"desligado"_s, std::nullopt, {}, {}};
            },
            [eu]() -> QCoro::Task<std::optional<CredencialDaConta>> {
                if (!eu) co_return std::nullopt;
                co_return co_await eu->_anfitriao->credencialDaPonte();
            },
            _anfitriao->cofreDaPonte());
        connect(_ponteDoPc.get(), &PonteDoPc::mudou, this, &IaLocal::_notificar);
    }
    return *_ponteDoPc;
}

QCoro::Task<> IaLocal::_iniciarPonte() {
    if (!pasta) co_return;
    QPointer<IaLocal> eu(this);
    co_await ponteDoPc().carregar(*pasta);
    if (!eu) co_return;
    _sincronizarPonte();
}

void IaLocal::contaTalvezMudou() {
    // A sign-out or another account while the local API server runs stops it.
    if (_servidorLocal) _servidorLocal->conferirConta();
    std::optional<QString> conta = _anfitriao->contaAtual();
    if (conta == _contaAtual) return;
    _contaAtual = std::move(conta);
    if (_ponteDoPc && (_ponteDoPc->ativa() || (_ponteDoPc->usarNoCelular() && config.ativo)))
        _sincronizarPonte();
}

void IaLocal::_sincronizarPonte() {
    if (_ponteDoPc && !_parado) assincrono::soltar(_ponteDoPc->sincronizar(config.ativo), u"[ponte] "_s);
}

ControladorServidorLocal& IaLocal::servidorLocal() {
    if (!_servidorLocal) {
        _servidorLocal = std::make_unique<ControladorServidorLocal>(*this);
        connect(_servidorLocal.get(), &ControladorServidorLocal::mudou, this, &IaLocal::_notificar);
    }
    return *_servidorLocal;
}

QCoro::Task<> IaLocal::_pararServidorLocal() {
    if (!_servidorLocal) co_return;
    try {
        co_await _servidorLocal->desligar();
    } catch (const std::exception& e) {
        qDebug().noquote() << u"[ia-local] servidor local: "_s + QString::fromUtf8(e.what());
    }
}

QCoro::Task<> IaLocal::_limparOrfaosDoServidorLocal() {
    if (!pasta) co_return;
    try {
        co_await servidorLocal().limparOrfaos(*pasta);
    } catch (const std::exception& e) {
        qDebug().noquote() << u"[ia-local] servidor local: "_s + QString::fromUtf8(e.what());
    }
}

QCoro::Task<> IaLocal::salvar() {
    if (!pasta) co_return;
    QPointer<IaLocal> eu(this);
    try {
        co_await ArquivoAtomico::gravarBytes(QDir(*pasta).filePath(u"config.json"_s), config.toJson());
        if (eu) _problemaDaConfiguracao.clear();
    } catch (const std::exception& e) {
        // Never a failure for the caller, but never silent either: the page says the choice
        // holds only until the program closes.
        depuracao::escrever(u"[ia-local] salvar config.json: "_s + QString::fromUtf8(e.what()));
        if (eu)
            _problemaDaConfiguracao =
                idioma::t(u"Não consegui guardar os ajustes da IA local ({erro}). Eles valem até fechar o "
                          u"Lumora."_s)
                    .replace(u"{erro}"_s, QString::fromUtf8(e.what()));
    }
    if (eu) _notificar();
}

QCoro::Task<> IaLocal::usar(ModeloNoPc modelo) {
    QPointer<IaLocal> eu(this);
    _largarSugestao();
    config.modeloAtivo = modelo.caminho;
    co_await salvar();
    if (eu && config.ativo) co_await ligarMotor();
}

QCoro::Task<bool> IaLocal::remover(ModeloNoPc modelo) {
    QPointer<IaLocal> eu(this);
    const QString raiz = QDir::cleanPath(pastaDeModelos());
    if (modelo.origem != OrigemDoModelo::lumora || modelo.caminho == config.modeloAtivo ||
        !nucleo::Cerca::dentro(raiz, QDir::cleanPath(modelo.caminho)) ||
        nucleo::Cerca::relativo(raiz, QDir::cleanPath(modelo.caminho)) == u"."_s)
        co_return false;
    bool ok = true;
    try {
        // Every removal goes through the fence of the models folder: a linked folder inside
        // it that leads out is refused, never followed.
        const nucleo::Cerca cerca(raiz);
        const QString relativo = nucleo::Cerca::relativo(raiz, QDir::cleanPath(modelo.caminho));
        const QString pastaRel = QFileInfo(relativo).path();
        const QString nome = QFileInfo(relativo).fileName();
        static const QRegularExpression parte(uR"(^(.*)-\d{5}-of-\d{5}\.gguf$)"_s,
                                              QRegularExpression::CaseInsensitiveOption);
        const auto m = parte.match(nome);
        if (m.hasMatch() && cerca.existe(pastaRel)) {
            const QString real = QDir(cerca.raizReal()).filePath(cerca.real(pastaRel));
            const QRegularExpression irmas(u"^"_s + QRegularExpression::escape(m.captured(1)) +
                                               uR"(-\d{5}-of-\d{5}\.gguf$)"_s,
                                           QRegularExpression::CaseInsensitiveOption);
            for (const QString& arquivo : QDir(real).entryList(QDir::Files | QDir::Hidden | QDir::System))
                if (irmas.match(arquivo).hasMatch()) cerca.remover(pastaRel + u'/' + arquivo);
        } else if (cerca.existe(relativo)) {
            cerca.remover(relativo);
        }
        for (QString p = pastaRel; p != u"."_s && !p.isEmpty(); p = QFileInfo(p).path()) {
            if (!cerca.existe(p)) continue;
            const QString real = QDir(cerca.raizReal()).filePath(cerca.real(p));
            if (!QDir(real).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
                break;
            cerca.remover(p, true);
        }
        cabecalhos.remove(modelo.caminho);
        if (_baixador) {
            const QString nomeRemovido = QFileInfo(modelo.caminho).fileName();
            co_await _baixador->esquecerConcluidos([nomeRemovido](const Download& d) {
                for (const ArquivoDoModelo& a : d.modelo.arquivos)
                    if (a.nome.section(u'/', -1) == nomeRemovido) return true;
                return false;
            });
            if (!eu) co_return false;
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << u"[ia-local] remover: "_s + QString::fromUtf8(e.what());
        ok = false;
    }
    if (!eu) co_return false;
    try {
        co_await atualizarModelosNoPc();
    } catch (const std::exception& e) {
        qDebug().noquote() << u"[ia-local] remover: "_s + QString::fromUtf8(e.what());
    }
    co_return ok;
}

std::optional<ModeloNoPc> IaLocal::modeloAtivo() const {
    for (const ModeloNoPc& m : modelosNoPc)
        if (m.caminho == config.modeloAtivo) return m;
    return std::nullopt;
}

QCoro::Task<> IaLocal::atualizarModelosNoPc() {
    QPointer<IaLocal> eu(this);
    // Overlapping rescans: only the latest one started sets the list, so a slower, older scan
    // never puts back what a newer one saw gone.
    const quint64 minha = ++_geracaoDaVarredura;
    const PastasConhecidas pastas = pastasConhecidas.value_or(PastasConhecidas::doProcesso());
    QList<ModeloNoPc> achados = co_await procurarModelosNoPc(pastaDeModelos(), pastas);
    if (!eu || minha != _geracaoDaVarredura) co_return;
    modelosNoPc = achados;
    // The headers follow the list: the header of a file gone since an earlier scan is
    // dropped, so a file found later at its path is read afresh.
    QSet<QString> caminhos;
    for (const ModeloNoPc& m : achados)
        caminhos.insert(m.caminho);
    cabecalhos.removeIf([&caminhos](const auto& it) { return !caminhos.contains(it.key()); });
    for (const ModeloNoPc& m : achados) {
        if (cabecalhos.contains(m.caminho)) continue;
        std::optional<CabecalhoGguf> c = co_await LeitorGguf::ler(m.caminho);
        // A scan started meanwhile owns the list and its headers: this one's header may be of
        // a file replaced or removed since.
        if (!eu || minha != _geracaoDaVarredura) co_return;
        cabecalhos.insert(m.caminho, c);
    }
    _notificar();
}

EspecificacaoDoModelo IaLocal::especificacaoDe(const ModeloNoPc& modelo) const {
    // The header read from the file first; the catalogue entry with a file of the same name
    // fills what the header lacks and gives the parameter count.
    const ModeloParaBaixar* entrada = nullptr;
    const QString nome = QFileInfo(modelo.caminho).fileName();
    for (const ModeloParaBaixar& m : catalogo) {
        for (const ArquivoDoModelo& a : m.arquivos)
            if (a.nome.section(u'/', -1) == nome) {
                entrada = &m;
                break;
            }
        if (entrada) break;
    }
    EspecificacaoDoModelo e;
    e.tamanho = modelo.tamanho;
    e.arquivo = modelo.nome;
    const std::optional<CabecalhoGguf> c = cabecalhos.value(modelo.caminho);
    if (entrada) e.parametrosB = entrada->parametrosB;
    e.camadas = c && c->camadas ? c->camadas : (entrada ? entrada->camadas : std::nullopt);
    e.kvBytesPorToken =
        c && c->kvBytesPorToken ? c->kvBytesPorToken : (entrada ? entrada->kvBytesPorToken : std::nullopt);
    e.contextoMaximo =
        c && c->contextoMaximo ? c->contextoMaximo : (entrada ? entrada->contextoMaximo : std::nullopt);
    return e;
}

std::optional<Veredito> IaLocal::veredito(const EspecificacaoDoModelo& ficha,
                                          std::optional<qint64> contexto) const {
    const std::optional<PerfilDoComputador> p = perfilParaPlanejar();
    if (!p) return std::nullopt;
    return cabimento::avaliarCabimento(ficha, *p, contexto.value_or(config.contexto));
}

std::optional<ModeloNoPc> IaLocal::escolherAutomaticoParaTeste() const {
    std::optional<ModeloNoPc> maiorLiso, menorQueRoda;
    for (const ModeloNoPc& m : modelosNoPc) {
        const std::optional<Veredito> v = veredito(especificacaoDe(m));
        if (v && v->selo == Selo::liso && (!maiorLiso || m.tamanho > maiorLiso->tamanho)) maiorLiso = m;
        if ((!v || v->selo != Selo::naoCabe) && (!menorQueRoda || m.tamanho < menorQueRoda->tamanho))
            menorQueRoda = m;
    }
    return maiorLiso ? maiorLiso : menorQueRoda;
}

PedidoPtr IaLocal::_pedidoPara(const ModeloNoPc& modelo, const std::optional<Veredito>& v) const {
    auto p = std::make_shared<PedidoDoMotor>();
    p->caminhoDoModelo = modelo.caminho;
    p->apelido = modelo.apelido();
    p->camadasNaGpu = v ? v->camadasNaGpu : 0;
    p->contexto = config.contexto;
    if (perfil) p->threads = threadsDoMotor(perfil->nucleosFisicos);
    p->embeddings = false;
    p->registrarLog = true;
    return p;
}

QCoro::Task<> IaLocal::ligarMotor() {
    QPointer<IaLocal> eu(this);
    std::optional<ModeloNoPc> modelo = modeloAtivo();
    if (!modelo) {
        modelo = escolherAutomaticoParaTeste();
        if (!modelo) {
            motor.definirErro(idioma::t(u"Baixe um modelo do catálogo para ligar a IA local."_s));
            _notificar();
            co_return;
        }
        config.modeloAtivo = modelo->caminho;
        co_await salvar();
        if (!eu) co_return;
    }
    const EspecificacaoDoModelo ficha = especificacaoDe(*modelo);
    if (ficha.contextoMaximo && *ficha.contextoMaximo > 0 && config.contexto > *ficha.contextoMaximo) {
        config.contexto = *ficha.contextoMaximo;
        co_await salvar();
        if (!eu) co_return;
    }
    const PedidoPtr pedido = _pedidoPara(*modelo, veredito(ficha));
    const ModeloNoPc escolhido = *modelo;
    MotorLocal::Reavaliar reavaliar = [eu, escolhido, ficha]() -> QCoro::Task<PedidoPtr> {
        if (!eu) throw std::runtime_error("serviço encerrado");
        // The old engine has stopped: its memory counts as free in a fresh measure.
        if (eu->_analise) co_await eu->analisar();
        if (!eu) throw std::runtime_error("serviço encerrado");
        co_await eu->analisar();
        if (!eu) throw std::runtime_error("serviço encerrado");
        const std::optional<Veredito> v = eu->veredito(ficha);
        if (v && v->selo == Selo::naoCabe)
            throw std::runtime_error(
                idioma::t(u"Faltou memória para este modelo. Escolha um menor ou diminua o contexto."_s)
                    .toStdString());
        co_return eu->_pedidoPara(escolhido, v);
    };
    co_await motor.ligar(pedido, config.preferirCuda, std::move(reavaliar));
    if (!eu) co_return;
    if (motor.estado() == EstadoDoMotor::ligado && motor.pedido() &&
        motor.pedido()->caminhoDoModelo == modelo->caminho)
        co_await _registrarProvedor(modelo->apelido());
}

QCoro::Task<> IaLocal::analisar() {
    if (_analise) {
        const std::shared_ptr<Analise> atual = _analise;
        while (!atual->feita)
            co_await qCoro(this, &IaLocal::_analiseTerminou);
        if (atual->erro) std::rethrow_exception(atual->erro);
        co_return;
    }
    QPointer<IaLocal> eu(this);
    const auto atual = std::make_shared<Analise>();
    _analise = atual;
    try {
        co_await _analisarAgora();
    } catch (...) {
        atual->erro = std::current_exception();
    }
    atual->feita = true;
    if (eu) {
        if (_analise == atual) _analise.reset();
        Q_EMIT _analiseTerminou();
    }
    if (atual->erro) std::rethrow_exception(atual->erro);
}

QCoro::Task<> IaLocal::_analisarAgora() {
    QPointer<IaLocal> eu(this);
    const PedidoPtr medido = motor.estado() == EstadoDoMotor::ligado ? motor.pedido() : nullptr;
    analisando = true;
    _notificar();
    try {
        QString pastaMedida = QDir(pastaDeModelos()).absolutePath();
        while (!QFileInfo(pastaMedida).isDir()) {
            const QString pai = QFileInfo(pastaMedida).path();
            if (pai == pastaMedida) break;
            pastaMedida = pai;
        }
        // This build measures with the Linux probe it runs on.
        AnalisadorDoComputador analisador(executarDaAnalise, lerDaAnalise);
        PerfilDoComputador p = co_await analisador.analisar(pastaMedida);
        if (!eu) co_return;
        perfil = std::move(p);
        _pedidoMedido =
            motor.estado() == EstadoDoMotor::ligado && motor.pedido() == medido ? medido : nullptr;
    } catch (...) {
        if (eu) {
            analisando = false;
            _notificar();
        }
        throw;
    }
    analisando = false;
    _notificar();
}

QCoro::Task<> IaLocal::_ligarAoAbrir() {
    QPointer<IaLocal> eu(this);
    try {
        co_await atualizarModelosNoPc();
        if (eu) co_await analisar();
        if (eu) co_await ligarMotor();
    } catch (const std::exception& e) {
        qDebug().noquote() << u"[ia-local] ligar ao abrir: "_s + QString::fromUtf8(e.what());
    }
}

std::optional<ProviderProfile> IaLocal::_perfilDaCasa() const {
    for (const ProviderProfile& p : _anfitriao->perfis())
        if (p.presetId == u"lumora"_s && !p.model.isEmpty()) return p;
    return std::nullopt;
}

void IaLocal::_motorTalvezCaiu() {
    const EstadoDoMotor antes = _ultimoEstadoDoMotor;
    _ultimoEstadoDoMotor = motor.estado();
    if (antes != EstadoDoMotor::ligado || motor.estado() != EstadoDoMotor::erro || !config.ativo) return;
    const QString aviso =
        config.nuvemQuandoNaoAguentar && _perfilDaCasa()
            ? idioma::t(u"O motor da IA local parou — continuando no Lumora enquanto ele não volta."_s)
            : idioma::t(
                  u"O motor da IA local parou. Religue a IA local ou escolha outro modelo no topo da conversa."_s);
    for (const QString& id : _anfitriao->conversasDoProvedor(kLocal))
        _anfitriao->definirAvisoDoMotor(id, aviso);
}

QCoro::Task<std::optional<RotaDeMotor>> IaLocal::desvioNaGeracaoParaTeste(ProviderProfile perfilDoTurno,
                                                                          QString modelo) {
    if (perfilDoTurno.id != kLocal) co_return std::nullopt;
    QPointer<IaLocal> eu(this);
    const auto limite = std::chrono::steady_clock::now() + limiteDoDesvio;
    while (eu && motor.estado() == EstadoDoMotor::ligando && std::chrono::steady_clock::now() < limite)
        co_await QCoro::sleepFor(passoDoDesvio);
    if (!eu) co_return std::nullopt;
    const auto atual = [this]() -> std::optional<ProviderProfile> {
        for (const ProviderProfile& p : _anfitriao->perfis())
            if (p.id == kLocal) return p;
        return std::nullopt;
    };
    if (motor.estado() == EstadoDoMotor::ligado) {
        const std::optional<ProviderProfile> local = atual();
        if (!local || local->baseUrl == perfilDoTurno.baseUrl) co_return std::nullopt;
        co_return RotaDeMotor{*local, local->model, {}};
    }
    if (config.ativo && motor.estado() != EstadoDoMotor::ligando) {
        try {
            co_await ligarMotor();
            if (!eu) co_return std::nullopt;
            if (motor.estado() == EstadoDoMotor::ligado)
                if (const std::optional<ProviderProfile> local = atual())
                    co_return RotaDeMotor{*local, local->model, {}};
        } catch (const std::exception&) {
        }
        if (!eu) co_return std::nullopt;
    }
    if (config.nuvemQuandoNaoAguentar)
        if (const std::optional<ProviderProfile> casa = _perfilDaCasa())
            co_return RotaDeMotor{*casa, casa->model, {}};
    const QString recusa =
        config.ativo
            ? idioma::t(
                  u"O motor da IA local parou. Religue a IA local ou escolha outro modelo no topo da conversa."_s)
            : idioma::t(u"A IA local está desligada. Escolha outro modelo no topo da conversa."_s);
    co_return RotaDeMotor{perfilDoTurno, modelo, recusa};
}

QCoro::Task<> IaLocal::_registrarProvedor(QString apelido) {
    std::optional<ProviderProfile> existente;
    for (const ProviderProfile& p : _anfitriao->perfis())
        if (p.id == kLocal) existente = p;
    ProviderProfile perfil = existente.value_or(ProviderProfile{});
    if (!existente) {
        perfil.id = kLocal;
        perfil.name = u"Lumora Local"_s;
        perfil.kind = ProviderKind::openai;
        perfil.presetId = kLocal;
        perfil.systemPrompt.clear();
        perfil.builtin = false;
        perfil.guestAccess = false;
        perfil.supportsWeb = false;
        perfil.supportsImageGeneration = false;
        perfil.fallbackCoding = false;
        perfil.zuSync = false;
        perfil.modelInfo = Json::object();
        perfil.access = ProviderAccess::api;
        perfil.runtimeId.clear();
    }
    perfil.baseUrl = motor.baseUrl();
    perfil.model = apelido;
    perfil.models = {apelido};
    perfil.supportsVision = false;
    _anfitriao->guardarChaveDaSessao(kLocal, motor.chave());
    co_await _anfitriao->salvarPerfil(perfil);
}

QCoro::Task<> IaLocal::_tirarProvedor() {
    QPointer<IaLocal> eu(this);
    _anfitriao->esquecerChaveDaSessao(kLocal);
    const QList<ProviderProfile> perfis = _anfitriao->perfis();
    if (std::any_of(perfis.begin(), perfis.end(), [](const ProviderProfile& p) { return p.id == kLocal; })) {
        co_await _anfitriao->removerPerfil(kLocal);
        if (!eu) co_return;
    }
    if (_anfitriao->provedorAtivo() == kLocal)
        if (const std::optional<ProviderProfile> reserva = _anfitriao->motorDeReserva()) {
            co_await _anfitriao->ativarProvedor(reserva->id);
            if (!eu) co_return;
        }
    co_await _anfitriao->realocarConversasDoLocal(
        idioma::t(u"IA local desligada — continuando no Lumora."_s),
        idioma::t(u"A IA local está desligada. Escolha outro modelo no topo da conversa."_s));
}

// ---- The catalogue, downloads and suggestions

QCoro::Task<> IaLocal::_iniciarDownloads() {
    Baixador& b = baixador();
    b.arquivoDoRegistro = QDir(*pasta).filePath(u"downloads.json"_s);
    co_await b.carregarRegistro(pastaDeModelos());
}

Baixador& IaLocal::baixador() {
    if (!_baixador) {
        _baixador =
            std::make_unique<Baixador>(discoLivre ? discoLivre : Baixador::DiscoLivre(&IaLocal::_discoLivre));
        // Files the catalogue gives no digest for take the one the repository publishes.
        _baixador->digestPublicado = [](QString repo,
                                        QString caminho) -> QCoro::Task<std::optional<QString>> {
            const QString pastaDoArquivo = caminho.contains(u'/') ? caminho.section(u'/', 0, -2) : QString();
            QString endereco = CatalogoIaLocal::hostDoHuggingFace() + u"/api/models/"_s +
                               catalogo::segmentosCodificados(repo) + u"/tree/main"_s;
            if (!pastaDoArquivo.isEmpty()) endereco += u'/' + catalogo::segmentosCodificados(pastaDoArquivo);
            std::optional<QString> arvore;
            try {
                arvore = co_await CatalogoIaLocal::buscarOuFalhar(endereco);
            } catch (const ErroDeRede&) {
                // The host gave no answer at all: that is what the person is told, not that the
                // model's signature failed.
                throw FalhaDoDownload(Baixador::textoSemConexao(QUrl(endereco).host()));
            }
            if (!arvore) co_return std::nullopt;
            const std::optional<Json> lista = json::tentarLer(arvore->toUtf8(), 16);
            if (!lista || !lista->is_array()) co_return std::nullopt;
            for (const Json& e : *lista) {
                if (!e.is_object() || json::qs(e.value("path", Json())) != caminho) continue;
                const Json* lfs = json::campo(e, "lfs");
                if (lfs && lfs->is_object()) co_return json::qs(lfs->value("oid", Json()));
            }
            co_return std::nullopt;
        };
        QPointer<IaLocal> eu(this);
        _baixador->aoConcluir = [eu](DownloadPtr d) {
            if (eu) eu->_downloadConcluido(std::move(d));
        };
        connect(_baixador.get(), &Baixador::mudou, this, [this] { _notificar(); });
        connect(_baixador.get(), &Baixador::progresso, this, &IaLocal::progressoDoDownload);
    }
    return *_baixador;
}

std::optional<qint64> IaLocal::_discoLivre(const QString& pastaPedida) {
    QString p = QDir(pastaPedida).absolutePath();
    while (!QFileInfo(p).isDir()) {
        const QString pai = QFileInfo(p).path();
        if (pai == p) break;
        p = pai;
    }
    const QStorageInfo disco(p);
    if (!disco.isValid() || !disco.isReady() || disco.bytesAvailable() < 0) return std::nullopt;
    return disco.bytesAvailable();
}

QCoro::Task<> IaLocal::carregarCatalogo() {
    if (carregandoCatalogo) co_return;
    QPointer<IaLocal> eu(this);
    carregandoCatalogo = true;
    _notificar();
    std::exception_ptr falha;
    try {
        CatalogoIaLocal leitor(
            buscadorDoCatalogo ? buscadorDoCatalogo
                               : CatalogoIaLocal::Buscador(&CatalogoIaLocal::buscarDeVerdade),
            pasta ? std::optional<QString>(QDir(*pasta).filePath(u"catalogo.json"_s)) : std::nullopt);
        QList<ModeloParaBaixar> modelos = co_await leitor.carregar();
        if (!eu) co_return;
        catalogo = std::move(modelos);
        familias = leitor.ultimoLido ? leitor.ultimoLido->familias : QList<FamiliaDoCatalogo>();
        logosPorOrganizacao = leitor.ultimoLido ? leitor.ultimoLido->logos : QHash<QString, QString>();
        catalogoAtualizadoEm = leitor.ultimoLido ? leitor.ultimoLido->atualizado : std::nullopt;
        if (pasta) _logos.pasta = QDir(*pasta).filePath(u"logos"_s);
    } catch (...) {
        falha = std::current_exception();
    }
    if (!eu) co_return;
    carregandoCatalogo = false;
    _notificar();
    if (falha) std::rethrow_exception(falha);
}

std::optional<FamiliaDoCatalogo> IaLocal::familia(const QString& id) const {
    for (const FamiliaDoCatalogo& f : familias)
        if (f.id == id) return f;
    return std::nullopt;
}

bool IaLocal::licencaJaAceita(const ModeloParaBaixar& m) const {
    return config.licencasAceitas.contains(m.repo + u'|' + m.licenca);
}

QString IaLocal::logoDe(const QString& familiaId, const QString& autor) const {
    if (const auto f = familia(familiaId); f && !f->logo.isEmpty()) return f->logo;
    return logosPorOrganizacao.value(autor.toLower());
}

DownloadPtr IaLocal::baixar(const ModeloParaBaixar& m) {
    if (!m.licenca.isEmpty()) {
        config.licencasAceitas.insert(m.repo + u'|' + m.licenca);
        assincrono::soltar(salvar(), u"[ia-local] salvar: "_s);
    }
    return baixador().baixar(m, pastaDeModelos());
}

std::optional<ModeloNoPc> IaLocal::jaBaixado(const ModeloParaBaixar& m) const {
    QSet<QString> nomes;
    for (const ArquivoDoModelo& a : m.arquivos)
        nomes.insert(a.nome.section(u'/', -1));
    for (const ModeloNoPc& n : modelosNoPc)
        if (nomes.contains(QFileInfo(n.caminho).fileName())) return n;
    return std::nullopt;
}

QCoro::Task<> IaLocal::cancelarDownload(QString id) {
    QPointer<IaLocal> eu(this);
    if (_sugestaoPendente && _sugestaoPendente->sugestao.modelo.id == id) {
        _largarSugestao();
        avisoDaSugestao.clear();
    }
    co_await baixador().cancelar(id);
    if (eu) _notificar();
}

std::optional<QString> IaLocal::sugestaoEmDownload() const {
    if (!_sugestaoPendente || !_baixador) return std::nullopt;
    const DownloadPtr d = _baixador->porId(_sugestaoPendente->sugestao.modelo.id);
    if (!d || (d->estado != EstadoDoDownload::naFila && d->estado != EstadoDoDownload::baixando &&
               d->estado != EstadoDoDownload::conferindo))
        return std::nullopt;
    return d->modelo.id;
}

std::optional<PerfilDoComputador> IaLocal::perfilParaPlanejar() const {
    if (!perfil) return std::nullopt;
    if (motor.estado() != EstadoDoMotor::ligado || !motor.pedido() || motor.pedido() != _pedidoMedido)
        return perfil;
    return planejamento::liberarBuffersDoMotor(*perfil, motor.memoriaGpuAlocada().value_or(0),
                                               motor.memoriaRamAlocada().value_or(0));
}

void IaLocal::_largarSugestao() {
    ++_geracaoDaSugestao;
    _sugestaoPendente.reset();
}

QCoro::Task<> IaLocal::aplicarSugestao(SugestaoLocal s) {
    ++_geracaoDaSugestao;
    _sugestaoPendente = SugestaoPendente{s, config.contexto, config.preferirCuda, config.modeloAtivo};
    avisoDaSugestao.clear();
    if (!jaBaixado(s.modelo)) {
        baixar(s.modelo);
        co_return;
    }
    co_await _concluirSugestao();
}

QCoro::Task<> IaLocal::_concluirSugestao() {
    if (!_sugestaoPendente) co_return;
    QPointer<IaLocal> eu(this);
    const SugestaoPendente pendente = *_sugestaoPendente;
    _sugestaoPendente.reset();
    const quint64 geracao = _geracaoDaSugestao;
    const auto mudou = [&] {
        return config.modeloAtivo != pendente.modeloAtivo || config.contexto != pendente.contexto ||
               config.preferirCuda != pendente.preferirCuda;
    };
    const QString configuracaoMudou = idioma::t(u"A configuração mudou. A sugestão não foi aplicada."_s);
    if (mudou()) {
        avisoDaSugestao = configuracaoMudou;
        _notificar();
        co_return;
    }
    try {
        co_await analisar();
        if (!eu) co_return;
        if (geracao != _geracaoDaSugestao || mudou()) {
            avisoDaSugestao = configuracaoMudou;
            _notificar();
            co_return;
        }
        const SugestaoLocal& s = pendente.sugestao;
        const std::optional<PerfilDoComputador> p = perfilParaPlanejar();
        const std::optional<ModeloNoPc> d = jaBaixado(s.modelo);
        std::optional<Veredito> v;
        EspecificacaoDoModelo ficha;
        if (p && d) {
            ficha = especificacaoDe(*d);
            v = cabimento::avaliarCabimento(ficha, *p, s.contexto);
        }
        qint64 b = 0;
        if (v) {
            if (p->appleSilicon)
                b = v->memoriaNecessaria;
            else if (v->camadasNaGpu != 0)
                b = std::clamp(v->memoriaNecessaria - v->memoriaParaIa, qint64(0), v->memoriaNecessaria);
            else
                b = v->memoriaNecessaria;
        }
        const double limite =
            p ? double(p->ramLivre) * (s.intencao == IntencaoLocal::agente ? 0.65 : 1.0) : 0;
        const bool aplica = d && v && v->selo != Selo::naoCabe &&
                            (!ficha.contextoMaximo || *ficha.contextoMaximo >= s.contexto) &&
                            double(b) <= limite &&
                            (s.intencao != IntencaoLocal::agente || v->selo == Selo::liso);
        if (aplica) {
            config.contexto = s.contexto;
            config.preferirCuda = s.aceleracao == u"CUDA"_s;
            co_await usar(*d);
            if (!eu) co_return;
            avisoDaSugestao = idioma::t(u"Sugestão aplicada."_s);
        } else {
            avisoDaSugestao = idioma::t(u"O hardware mudou. Confira a sugestão atualizada."_s);
        }
    } catch (const std::exception& e) {
        if (!eu) co_return;
        qDebug().noquote() << u"[ia-local] sugestão: "_s + QString::fromUtf8(e.what());
        avisoDaSugestao = idioma::t(u"Não foi possível aplicar a sugestão."_s);
    }
    _notificar();
}

void IaLocal::_downloadConcluido(DownloadPtr d) {
    QPointer<IaLocal> eu(this);
    assincrono::soltar(
        [](QPointer<IaLocal> eu, DownloadPtr d) -> QCoro::Task<> {
            if (!eu) co_return;
            co_await eu->atualizarModelosNoPc();
            if (eu && eu->_sugestaoPendente && eu->_sugestaoPendente->sugestao.modelo.id == d->modelo.id)
                co_await eu->_concluirSugestao();
        }(eu, std::move(d)),
        u"[ia-local] download concluído: "_s);
}

namespace ia_local {

bool caminhoDeLogoSeguro(const QString& caminho) {
    return catalogo::caminhoDeLogoSeguro(caminho);
}

} // namespace ia_local
