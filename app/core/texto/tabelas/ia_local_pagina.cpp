// The local AI page: its header and engine states, its tabs, the overview's cards, the engine
// tab and the engine test's notices.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

constexpr Entrada tabela[] = {
    // The header and the visible engine state.
    {u"Ativar IA local", u"Turn on local AI", u"Activar IA local", u"ローカル AI をオンにする"},
    {u"Carregando o modelo…", u"Loading the model…", u"Cargando el modelo…", u"モデルを読み込み中…"},
    {u"Parada com erro", u"Stopped with an error", u"Detenida con un error", u"エラーで停止"},
    {u"{n} tokens/s", u"{n} tokens/s", u"{n} tokens/s", u"{n} トークン/秒"},
    {u"{n} tokens", u"{n} tokens", u"{n} tokens", u"{n} トークン"},
    {u"IA local ligada. Escolha \"Lumora Local\" no seletor de modelo.",
     u"Local AI is on. Choose \"Lumora Local\" in the model picker.",
     u"IA local activada. Elige \"Lumora Local\" en el selector de modelo.",
     u"ローカル AI をオンにしました。モデル選択で「Lumora Local」を選んでください。"},
    {u"IA local desligada. Nenhum processo ficou rodando.", u"Local AI is off. No process was left running.",
     u"IA local desactivada. No quedó ningún proceso en ejecución.",
     u"ローカル AI をオフにしました。実行中のプロセスは残っていません。"},
    {u"Pronto: as próximas mensagens desta conversa vão para a IA local.",
     u"Done: the next messages of this conversation go to local AI.",
     u"Listo: los próximos mensajes de esta conversación van a la IA local.",
     u"完了：この会話の次のメッセージはローカル AI に送られます。"},
    // The tabs.
    {u"Catálogo", u"Catalog", u"Catálogo", u"カタログ"},
    {u"Meu computador", u"My computer", u"Mi computadora", u"マイコンピューター"},
    {u"Servidor local", u"Local server", u"Servidor local", u"ローカルサーバー"},
    // The overview's cards.
    {u"Modelo ativo", u"Active model", u"Modelo activo", u"使用中のモデル"},
    {u"Nenhum modelo ainda. Escolha um no catálogo.", u"No model yet. Choose one in the catalog.",
     u"Aún no hay modelos. Elige uno en el catálogo.", u"まだモデルがありません。カタログから選んでください。"},
    {u"Não informada", u"Not stated", u"No indicada", u"不明"},
    {u"Velocidade ainda não medida", u"Speed not measured yet", u"Velocidad aún no medida", u"速度はまだ測定されていません"},
    {u"Motor: RAM {ram} GB · GPU {gpu} GB alocados", u"Engine: RAM {ram} GB · GPU {gpu} GB allocated",
     u"Motor: RAM {ram} GB · GPU {gpu} GB asignados", u"エンジン：RAM {ram} GB・GPU {gpu} GB を確保"},
    {u"Memória estimada do motor: {n} GB", u"Estimated engine memory: {n} GB", u"Memoria estimada del motor: {n} GB",
     u"エンジンの推定メモリ：{n} GB"},
    {u"Pesos + cache + buffers; não é uma leitura do processo.",
     u"Weights + cache + buffers; not a reading of the process.",
     u"Pesos + caché + búferes; no es una lectura del proceso.",
     u"重み＋キャッシュ＋バッファの見積もりで、プロセスの実測ではありません。"},
    {u"Usar no chat", u"Use in chat", u"Usar en el chat", u"チャットで使う"},
    {u"Religar", u"Restart", u"Reiniciar", u"再起動"},
    {u"Registro do motor", u"Engine log", u"Registro del motor", u"エンジンのログ"},
    {u"O motor ainda não escreveu nada nesta sessão.", u"The engine hasn't written anything in this session yet.",
     u"El motor aún no ha escrito nada en esta sesión.", u"このセッションでエンジンはまだ何も出力していません。"},
    {u"Seu computador", u"Your computer", u"Tu computadora", u"お使いのコンピューター"},
    {u"Analisar de novo", u"Analyze again", u"Analizar de nuevo", u"もう一度分析"},
    {u"Analisando memória, placa de vídeo e processador…", u"Analyzing memory, graphics card and processor…",
     u"Analizando memoria, tarjeta gráfica y procesador…", u"メモリ、グラフィックカード、プロセッサーを分析中…"},
    {u"Memória (RAM)", u"Memory (RAM)", u"Memoria (RAM)", u"メモリ (RAM)"},
    {u"{nome}: uso não medido", u"{nome}: usage not measured", u"{nome}: uso no medido", u"{nome}：使用量は未測定"},
    {u"{nome}: {livre} / {total} GB livres", u"{nome}: {livre} / {total} GB free", u"{nome}: {livre} / {total} GB libres",
     u"{nome}：{total} GB 中 {livre} GB 空き"},
    {u"Placa de vídeo: {nome}", u"Graphics card: {nome}", u"Tarjeta gráfica: {nome}", u"グラフィックカード：{nome}"},
    {u"Placa de vídeo: nenhuma encontrada", u"Graphics card: none found", u"Tarjeta gráfica: no se encontró ninguna",
     u"グラフィックカード：見つかりません"},
    {u"RAM e GPU compartilham a mesma memória.", u"RAM and GPU share the same memory.",
     u"La RAM y la GPU comparten la misma memoria.", u"RAM と GPU は同じメモリを共有しています。"},
    {u"Uso recente", u"Recent use", u"Uso reciente", u"最近の使用状況"},
    {u"Só nesta sessão, sem enviar dados.", u"This session only, nothing sent.", u"Solo en esta sesión, sin enviar datos.",
     u"このセッションのみ。データは送信しません。"},
    {u"Velocidade medida (tokens/s)", u"Measured speed (tokens/s)", u"Velocidad medida (tokens/s)",
     u"測定した速度（トークン/秒）"},
    {u"RAM do PC em uso (GB)", u"PC RAM in use (GB)", u"RAM del PC en uso (GB)", u"PC の使用中 RAM（GB）"},
    {u"Aguardando mais medições…", u"Waiting for more measurements…", u"Esperando más mediciones…", u"さらに測定を待っています…"},
    {u"Saúde", u"Health", u"Salud", u"状態"},
    {u"Temperatura da GPU: {n} °C", u"GPU temperature: {n} °C", u"Temperatura de la GPU: {n} °C", u"GPU 温度：{n} °C"},
    {u"Temperatura: sensor indisponível", u"Temperature: sensor unavailable", u"Temperatura: sensor no disponible",
     u"温度：センサーを利用できません"},
    {u"Nenhum erro do motor registrado nesta sessão.", u"No engine errors recorded in this session.",
     u"No se registraron errores del motor en esta sesión.", u"このセッションではエンジンのエラーは記録されていません。"},
    {u"A memória exibida é do PC inteiro.", u"The memory shown is the whole PC's.", u"La memoria mostrada es la de todo el PC.",
     u"表示されるメモリは PC 全体のものです。"},
    {u"Quem pode usar", u"Who can use it", u"Quién puede usarla", u"利用できる相手"},
    {u"Este PC: {estado}", u"This PC: {estado}", u"Este PC: {estado}", u"この PC：{estado}"},
    {u"Conexões e permissões, não pedidos em execução.", u"Connections and permissions, not requests in progress.",
     u"Conexiones y permisos, no solicitudes en curso.", u"接続と権限の数で、実行中のリクエストではありません。"},
    {u"Não foi possível atualizar o hardware.", u"Couldn't update the hardware.", u"No se pudo actualizar el hardware.",
     u"ハードウェア情報を更新できませんでした。"},
    // The engine tab and its test.
    {u"Modelo, desempenho e contexto em um só lugar.", u"Model, performance and context in one place.",
     u"Modelo, rendimiento y contexto en un solo lugar.", u"モデル、性能、コンテキストをひとまとめに。"},
    {u"Teste concluído. A velocidade vem do registro do motor.", u"Test finished. The speed comes from the engine log.",
     u"Prueba terminada. La velocidad viene del registro del motor.", u"テストが完了しました。速度はエンジンのログから取得されます。"},
    {u"Não foi possível testar o motor agora.", u"Couldn't test the engine right now.",
     u"No se pudo probar el motor ahora.", u"今はエンジンをテストできませんでした。"},
};

const idioma_tabelas::Registro registro(tabela);

} // namespace
